#pragma once

namespace veltrane::inference {

// ONNX Runtime 1.22.0 for Windows binds dxcore.dll only when it first lists graphics
// adapters, which it does while creating its environment; on a system without that
// library (Windows 10 before version 2004, Windows Server 2019, Wine) the failed
// binding ends the process. Installed once before the environment is created, this
// answers such a binding with "no DXCore adapters", so the runtime goes on with its
// other ways of finding devices and the CPU. Any other failed binding is left alone.
// Nothing to do outside Windows.
void install_dxcore_fallback();

}  // namespace veltrane::inference
