#include "inference/dxcore_fallback.h"

#include <windows.h>

#include <delayimp.h>

#include <mutex>

namespace veltrane::inference {
namespace {

// dxcore.dll has one export, DXCoreCreateAdapterFactory; this stands in for it.
HRESULT WINAPI no_dxcore_adapters(REFIID, void** factory) {
  if (factory != nullptr) *factory = nullptr;
  return E_NOINTERFACE;
}

// The delay-load helper reports a library it cannot load by raising this exception
// with its DelayLoadInfo; when a handler continues, the helper calls the function
// the handler left in pfnCur.
LONG CALLBACK answer_missing_dxcore(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  const auto module_not_found = static_cast<DWORD>(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND));
  if (record == nullptr || record->ExceptionCode != module_not_found || record->NumberParameters < 1) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  auto* load = reinterpret_cast<DelayLoadInfo*>(record->ExceptionInformation[0]);
  if (load == nullptr || load->szDll == nullptr || lstrcmpiA(load->szDll, "dxcore.dll") != 0) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  load->pfnCur = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&no_dxcore_adapters));
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void install_dxcore_fallback() {
  // Kept for the whole process: providers may list adapters again when sessions are built.
  static std::once_flag installed;
  std::call_once(installed, [] { AddVectoredExceptionHandler(1, answer_missing_dxcore); });
}

}  // namespace veltrane::inference
