// The window shell on Windows: a Win32 window, a Direct3D 11 device with a bitblt
// (DXGI_SWAP_EFFECT_DISCARD) swap chain, and the toolkit's win32 and dx11 backends.
// The bitblt chain keeps the window's redirection surface, which a colour-keyed
// layered window needs to be see-through.
#include <windows.h>

#include <d3d11.h>
#include <dxgi.h>
#include <imgui.h>
#include <imgui_impl_dx11.h>
#include <imgui_impl_win32.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_replace.h"
#include "platform/system_error.h"
#include "platform/win32/wide.h"
#include "ui/shell/frame_pacing.h"
#include "ui/shell/persistence.h"
#include "ui/shell/points.h"
#include "ui/shell/shell.h"
#include "ui/shell/win32/renderer_hooks.h"

extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace veltrane::ui::shell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT default_dpi = 96;
constexpr auto minimised_poll = std::chrono::milliseconds(100);
constexpr wchar_t class_name[] = L"VeltraneWindow";

std::string system_text(DWORD code) { return platform::system_message(code); }
std::string hresult_text(HRESULT hr) {
  return fmt::format("{} (0x{:08X})", system_text(static_cast<DWORD>(hr)), static_cast<std::uint32_t>(hr));
}

template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

const RendererHooks* renderer_hooks = nullptr;

// What the renderer acts on: the call's own result, or what a test's hook makes of it.
HRESULT hooked(std::function<HRESULT(HRESULT)> RendererHooks::*hook, HRESULT result) {
  if (!renderer_hooks || !(renderer_hooks->*hook)) return result;
  return (renderer_hooks->*hook)(result);
}

// The two results with which Direct3D says that the device and everything made on it
// are gone: the driver was reset, updated or timed out, or the GPU was removed.
bool device_lost(HRESULT result) { return result == DXGI_ERROR_DEVICE_REMOVED || result == DXGI_ERROR_DEVICE_RESET; }

struct Renderer {
  ID3D11Device* device = nullptr;
  ID3D11DeviceContext* context = nullptr;
  IDXGISwapChain* swap_chain = nullptr;
  ID3D11RenderTargetView* target = nullptr;

  // Leaves `target` null when the back buffer or its view cannot be had.
  void create_target() {
    ID3D11Texture2D* back_buffer = nullptr;
    if (SUCCEEDED(swap_chain->GetBuffer(0, IID_PPV_ARGS(&back_buffer)))) {
      if (FAILED(device->CreateRenderTargetView(back_buffer, nullptr, &target))) target = nullptr;
      back_buffer->Release();
    }
  }
  // The result of ResizeBuffers; `target` is null after it when there is none.
  HRESULT resize(UINT width, UINT height) {
    release(target);
    const HRESULT result =
        hooked(&RendererHooks::resize_buffers, swap_chain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0));
    if (!device_lost(result)) create_target();
    return result;
  }
  HRESULT present() {
    // Paced by the frame loop: under some systems Present never waits for the display.
    return hooked(&RendererHooks::present, swap_chain->Present(1, 0));
  }
  // Why the device went, as Direct3D tells it; `reported` (the result that said so)
  // where it tells nothing.
  std::string lost_cause(HRESULT reported) const {
    const HRESULT reason = device ? device->GetDeviceRemovedReason() : S_OK;
    return hresult_text(FAILED(reason) ? reason : reported);
  }
  void release_all() {
    // Unbound first, so that the device goes at once rather than at a later flush.
    if (context) {
      context->ClearState();
      context->Flush();
    }
    release(target);
    release(swap_chain);
    release(context);
    release(device);
  }
  ~Renderer() { release_all(); }
};

std::expected<void, std::string> create_renderer(HWND hwnd, Renderer& renderer) {
  DXGI_SWAP_CHAIN_DESC desc{};
  desc.BufferCount = 2;
  desc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.BufferDesc.RefreshRate = {60, 1};
  desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.OutputWindow = hwnd;
  desc.SampleDesc.Count = 1;
  desc.Windowed = TRUE;
  desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
  auto create = [&](D3D_DRIVER_TYPE driver) {
    D3D_FEATURE_LEVEL level{};
    const HRESULT result = hooked(
        &RendererHooks::create_device,
        D3D11CreateDeviceAndSwapChain(nullptr, driver, nullptr, 0, levels, 2, D3D11_SDK_VERSION, &desc,
                                      &renderer.swap_chain, &renderer.device, &level, &renderer.context));
    if (FAILED(result)) renderer.release_all();
    return result;
  };
  HRESULT hr = create(D3D_DRIVER_TYPE_HARDWARE);
  // No hardware device: the software rasteriser draws this small a window well enough.
  if (hr == DXGI_ERROR_UNSUPPORTED) hr = create(D3D_DRIVER_TYPE_WARP);
  if (FAILED(hr)) return std::unexpected("create Direct3D 11 device: " + hresult_text(hr));
  renderer.create_target();
  if (!renderer.target) return std::unexpected(std::string("create Direct3D 11 render target"));
  return {};
}

// A 32-bit icon with its alpha, from RGBA rows.
HICON make_icon(const Icon& icon) {
  const std::size_t pixels = std::size_t{icon.width} * icon.height;
  if (pixels == 0 || icon.rgba.size() != pixels * 4) return nullptr;
  std::vector<std::uint8_t> bgra(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    bgra[i * 4 + 0] = icon.rgba[i * 4 + 2];
    bgra[i * 4 + 1] = icon.rgba[i * 4 + 1];
    bgra[i * 4 + 2] = icon.rgba[i * 4 + 0];
    bgra[i * 4 + 3] = icon.rgba[i * 4 + 3];
  }
  // The alpha decides what shows; the AND mask lets everything through.
  const std::vector<std::uint8_t> mask(((icon.width + 15) / 16) * 2 * icon.height, 0);
  return CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 32,
                    mask.data(), bgra.data());
}

// The window's DPI; the default where the system gives none.
UINT window_dpi(HWND hwnd) {
  const UINT dpi = GetDpiForWindow(hwnd);
  return dpi == 0 ? default_dpi : dpi;
}

DWORD window_style(const WindowOptions& options) {
  if (!options.decorations) return WS_POPUP;
  DWORD style = WS_OVERLAPPEDWINDOW;
  if (!options.resizable) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
  return style;
}

DWORD window_ex_style(const WindowOptions& options) { return options.always_on_top ? WS_EX_TOPMOST : 0; }

// The outer size of a window whose inner size is the points at the DPI.
SIZE outer_size(ImVec2 inner_points, DWORD style, DWORD ex_style, UINT dpi) {
  const float scale = static_cast<float>(dpi) / default_dpi;
  RECT rect{0, 0, static_cast<LONG>(std::lround(inner_points.x * scale)),
            static_cast<LONG>(std::lround(inner_points.y * scale))};
  AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

class Window {
 public:
  Window(const std::string& app_name, const WindowOptions& options) : app_name_(app_name), options_(options) {}
  ~Window();
  std::expected<void, std::string> run(const AppCreator& create);

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  std::expected<void, std::string> open();
  RECT restored_rect(const Placement& saved, DWORD style, DWORD ex_style) const;
  // Direct3D said the device is gone (`reported` is how): noted for the next frame.
  void lose_device(HRESULT reported);
  std::expected<void, std::string> remake_renderer();
  void load_settings();
  void save_settings();
  void apply_scale(UINT dpi);
  void apply(const WindowCommand& command);
  ImVec2 monitor_points() const;
  float scale() const { return static_cast<float>(dpi_) / default_dpi; }
  // A position in points as screen pixels at the window's scale.
  POINT pixels(ImVec2 points) const {
    return {static_cast<LONG>(std::lround(points.x * scale())), static_cast<LONG>(std::lround(points.y * scale()))};
  }

  std::string app_name_;
  WindowOptions options_;
  HINSTANCE instance_ = GetModuleHandleW(nullptr);
  HWND hwnd_ = nullptr;
  HICON icon_ = nullptr;
  bool class_registered_ = false;
  Renderer renderer_;
  ImGuiContext* imgui_ = nullptr;
  bool win32_backend_ = false;
  bool dx11_backend_ = false;
  bool device_lost_ = false;
  std::string lost_cause_;
  ImGuiStyle points_style_;
  UINT dpi_ = default_dpi;
  UINT pending_dpi_ = 0;
  UINT resize_width_ = 0;
  UINT resize_height_ = 0;
  bool close_requested_ = false;
  PlacementSlot placement_;
  std::string last_saved_;
};

Window::~Window() {
  if (dx11_backend_) ImGui_ImplDX11_Shutdown();
  if (win32_backend_) ImGui_ImplWin32_Shutdown();
  // The window's last messages must not reach the backend that is gone.
  win32_backend_ = false;
  if (imgui_) ImGui::DestroyContext(imgui_);
  // The swap chain goes before the window it presents to.
  renderer_.release_all();
  if (hwnd_) DestroyWindow(hwnd_);
  if (class_registered_) UnregisterClassW(class_name, instance_);
  if (icon_) DestroyIcon(icon_);
}

LRESULT CALLBACK Window::window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, msg, wparam, lparam);
  return window->handle(hwnd, msg, wparam, lparam);
}

LRESULT Window::handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (win32_backend_ && ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam)) return TRUE;
  switch (msg) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) {
        resize_width_ = LOWORD(lparam);
        resize_height_ = HIWORD(lparam);
      }
      return 0;
    case WM_GETMINMAXINFO:
      if (options_.min_inner_size) {
        const SIZE least = outer_size(*options_.min_inner_size, window_style(options_), window_ex_style(options_),
                                      hwnd_ ? GetDpiForWindow(hwnd) : dpi_);
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = {least.cx, least.cy};
      }
      return 0;
    case WM_DPICHANGED: {
      pending_dpi_ = HIWORD(wparam);
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_SYSCOMMAND:
      // Alt alone would open the window menu and stall the frame loop.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_CLOSE:
      // Saved and destroyed by the frame loop, which still needs the window's placement.
      close_requested_ = true;
      return 0;
    case WM_DESTROY:
      // Destroyed by someone else: the run ends with the window.
      close_requested_ = true;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

std::expected<void, std::string> Window::open() {
  // Per-monitor aware (v2): every size is scaled here, so the system must not stretch
  // the window's pixels. Some systems refuse it (the process may already be aware).
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);

  if (options_.icon) icon_ = make_icon(*options_.icon);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_CLASSDC;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance_;
  wc.hIcon = icon_;
  wc.hIconSm = icon_;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = class_name;
  if (!RegisterClassExW(&wc)) return std::unexpected("register window class: " + system_text(GetLastError()));
  class_registered_ = true;

  const DWORD style = window_style(options_);
  const DWORD ex_style = window_ex_style(options_);
  const std::wstring title = platform::win32::widen(options_.title);
  hwnd_ = CreateWindowExW(ex_style, class_name, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, nullptr, nullptr, instance_, this);
  if (!hwnd_) return std::unexpected("create window: " + system_text(GetLastError()));
  if (icon_) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }

  dpi_ = window_dpi(hwnd_);
  const SIZE size = outer_size(options_.inner_size, style, ex_style, dpi_);
  if (options_.position) {
    const POINT at = pixels(*options_.position);
    SetWindowPos(hwnd_, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (placement_.saved) {
    // The system moves a rectangle that lies on no present monitor back onto one.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_HIDE;
    placement.rcNormalPosition = restored_rect(*placement_.saved, style, ex_style);
    SetWindowPlacement(hwnd_, &placement);
    dpi_ = window_dpi(hwnd_);
  }
  resize_width_ = resize_height_ = 0;
  return create_renderer(hwnd_, renderer_);
}

RECT Window::restored_rect(const Placement& saved, DWORD style, DWORD ex_style) const {
  // A file of an earlier build holds pixels only: its rectangle stands as it is.
  if (saved.inner_width <= 0.0f || saved.inner_height <= 0.0f) {
    return {saved.left, saved.top, saved.right, saved.bottom};
  }
  const SIZE size = outer_size(ImVec2(saved.inner_width, saved.inner_height), style, ex_style, dpi_);
  return {saved.left, saved.top, saved.left + size.cx, saved.top + size.cy};
}

void Window::lose_device(HRESULT reported) {
  if (device_lost_) return;
  device_lost_ = true;
  lost_cause_ = renderer_.lost_cause(reported);
}

// Everything made on the lost device goes, the toolkit's objects first (they hold the
// device), and is made again: the device (hardware, else the software one), its swap
// chain and render target, then the toolkit's objects, whose font texture the next
// frame uploads. A device that cannot be had again is the window's end.
std::expected<void, std::string> Window::remake_renderer() {
  const std::string cause = device_lost_ ? lost_cause_ : std::string("no render target");
  if (dx11_backend_) ImGui_ImplDX11_Shutdown();
  dx11_backend_ = false;
  renderer_.release_all();
  device_lost_ = false;
  lost_cause_.clear();
  if (auto made = create_renderer(hwnd_, renderer_); !made) {
    return std::unexpected(fmt::format("make the lost Direct3D 11 device again ({}): {}", cause, made.error()));
  }
  if (!ImGui_ImplDX11_Init(renderer_.device, renderer_.context)) {
    return std::unexpected(std::string("start the toolkit's Direct3D 11 backend"));
  }
  dx11_backend_ = true;
  return {};
}

void Window::load_settings() {
  if (!options_.persist) return;
  const auto path = settings_path(app_name_);
  if (!path) return;
  const auto text = platform::read_file_shared(*path);
  if (!text) return;
  ImGui::LoadIniSettingsFromMemory(text->data(), text->size());
  last_saved_ = *text;
}

void Window::save_settings() {
  if (!options_.persist || !hwnd_) return;
  const auto path = settings_path(app_name_);
  if (!path) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  if (GetWindowPlacement(hwnd_, &placement)) {
    const RECT& r = placement.rcNormalPosition;
    // The frame around the client area at this scale, taken off to leave the inner size.
    const SIZE frame = outer_size(ImVec2(0.0f, 0.0f), window_style(options_), window_ex_style(options_), dpi_);
    const float inner_width = static_cast<float>((r.right - r.left) - frame.cx) / scale();
    const float inner_height = static_cast<float>((r.bottom - r.top) - frame.cy) / scale();
    placement_.saved = Placement{r.left,      r.top,      r.right, r.bottom, placement.showCmd == SW_SHOWMAXIMIZED,
                                 inner_width, inner_height};
    placement_.scale = scale();
  }
  std::size_t size = 0;
  const char* ini = ImGui::SaveIniSettingsToMemory(&size);
  std::string text(ini, size);
  if (text == last_saved_) return;
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (platform::write_file_replacing(*path, text)) last_saved_ = std::move(text);
}

void Window::apply_scale(UINT dpi) {
  const UINT previous = dpi_;
  dpi_ = dpi == 0 ? default_dpi : dpi;
  // The toolkit's windows keep their size in points at the new scale.
  if (previous != dpi_) rescale_window_sizes(*imgui_, static_cast<float>(dpi_) / static_cast<float>(previous));
  set_point_scale(scale());
  ImGui::GetStyle() = scaled_style(points_style_, scale());
  fonts::add_fonts(*ImGui::GetIO().Fonts, options_.font_sizes, scale());
  // The font texture is made again from the new atlas at the next frame.
  if (dx11_backend_) ImGui_ImplDX11_InvalidateDeviceObjects();
}

ImVec2 Window::monitor_points() const {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &info)) return {};
  return ImVec2(static_cast<float>(info.rcMonitor.right - info.rcMonitor.left) / scale(),
                static_cast<float>(info.rcMonitor.bottom - info.rcMonitor.top) / scale());
}

void Window::apply(const WindowCommand& command) {
  const DWORD style = window_style(options_);
  const DWORD ex_style = window_ex_style(options_);
  if (const auto* move = std::get_if<MoveTo>(&command)) {
    const POINT at = pixels(move->position);
    SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (const auto* resize = std::get_if<ResizeTo>(&command)) {
    const SIZE size = outer_size(resize->inner_size, style, ex_style, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (std::holds_alternative<Close>(command)) {
    close_requested_ = true;
  }
}

std::expected<void, std::string> Window::run(const AppCreator& create) {
  IMGUI_CHECKVERSION();
  imgui_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Never "imgui.ini" in the working directory: the shell keeps its own file.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  register_placement_handler(*imgui_, placement_);
  load_settings();

  if (auto opened = open(); !opened) return opened;
  // The file's window sizes were pixels at the scale it was written at.
  if (placement_.scale > 0.0f) rescale_window_sizes(*imgui_, scale() / placement_.scale);
  if (!ImGui_ImplWin32_Init(hwnd_)) return std::unexpected(std::string("start the toolkit's win32 backend"));
  win32_backend_ = true;
  if (!ImGui_ImplDX11_Init(renderer_.device, renderer_.context)) {
    return std::unexpected(std::string("start the toolkit's Direct3D 11 backend"));
  }
  dx11_backend_ = true;

  ImGui::StyleColorsDark();
  CreationContext creation{*imgui_};
  std::unique_ptr<App> app = create(creation);
  points_style_ = ImGui::GetStyle();
  apply_scale(dpi_);

  ShowWindow(hwnd_, placement_.saved && placement_.saved->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  UpdateWindow(hwnd_);

  FramePacer pacer;
  auto last_save = Clock::now();
  bool quit = false;
  std::expected<void, std::string> outcome;
  while (!quit) {
    if (const auto wait = pacer.wait_before_next(Clock::now())) {
      const DWORD timeout = *wait == FramePacer::forever
                                ? INFINITE
                                : static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(*wait).count());
      MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) quit = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      pacer.note_input();
    }
    if (close_requested_) break;
    if (quit) break;
    const auto now = Clock::now();
    if (!pacer.due(now)) continue;
    if (IsIconic(hwnd_)) {
      // Nothing to see while minimised: look again a little later, or on input.
      pacer.frame_drawn(now, minimised_poll);
      continue;
    }

    if (pending_dpi_ != 0) {
      apply_scale(pending_dpi_);
      pending_dpi_ = 0;
    }
    if (resize_width_ != 0 && resize_height_ != 0) {
      const HRESULT resized = renderer_.resize(resize_width_, resize_height_);
      if (device_lost(resized)) lose_device(resized);
      resize_width_ = resize_height_ = 0;
    }
    // Nothing is drawn without a render target: a lost device, or a target that could
    // not be made, has the renderer made again first; where it cannot be, the window
    // closes with the cause.
    if (device_lost_ || !renderer_.target) {
      outcome = remake_renderer();
      if (!outcome) break;
    }

    Frame frame(monitor_points());
    ImGui_ImplDX11_NewFrame();
    ImGui_ImplWin32_NewFrame();
    ImGui::NewFrame();
    app->update(*imgui_, frame);
    ImGui::Render();
    const ImVec4 clear = app->clear_color();
    const float colour[4] = {clear.x, clear.y, clear.z, clear.w};
    renderer_.context->OMSetRenderTargets(1, &renderer_.target, nullptr);
    renderer_.context->ClearRenderTargetView(renderer_.target, colour);
    ImGui_ImplDX11_RenderDrawData(ImGui::GetDrawData());
    if (const HRESULT presented = renderer_.present(); device_lost(presented)) lose_device(presented);
    pacer.frame_drawn(now, frame.repaint_after());

    for (const WindowCommand& command : frame.commands()) apply(command);
    if (close_requested_) break;

    if (Clock::now() - last_save >= app->auto_save_interval()) {
      app->save();
      save_settings();
      last_save = Clock::now();
    }
  }
  app->save();
  save_settings();
  app->on_exit();
  app.reset();
  return outcome;
}

}  // namespace

void set_renderer_hooks_for_testing(const RendererHooks* hooks) { renderer_hooks = hooks; }

std::expected<void, std::string> run_window(const std::string& app_name, const WindowOptions& options,
                                            const AppCreator& create) {
  Window window(app_name, options);
  return window.run(create);
}

}  // namespace veltrane::ui::shell
