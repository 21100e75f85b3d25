#pragma once
// Where a test steps between the window's renderer and Direct3D 11. Each hook is
// given what the call returned and gives back what the renderer is to act on, so a
// test can make a call report a lost device or refuse a new one; the real calls are
// made all the same. The product installs no hooks.
#include <windows.h>

#include <functional>

namespace veltrane::ui::shell {

struct RendererHooks {
  std::function<HRESULT(HRESULT)> present;          // each IDXGISwapChain::Present
  std::function<HRESULT(HRESULT)> resize_buffers;   // each IDXGISwapChain::ResizeBuffers
  std::function<HRESULT(HRESULT)> create_device;    // each D3D11CreateDeviceAndSwapChain
};

// Test seam, not used by the product: the windows opened after it in this process
// run with these hooks (null: none). They must outlive those windows.
void set_renderer_hooks_for_testing(const RendererHooks* hooks);

}  // namespace veltrane::ui::shell
