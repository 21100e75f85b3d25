/*
 * Leaves dxcore.dll loading unchanged: installing the fallback here does nothing.
 */
#include "inference/dxcore_fallback.h"

namespace veltrane::inference {

void install_dxcore_fallback() {}

}  // namespace veltrane::inference
