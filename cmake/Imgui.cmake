# Dear ImGui from Debian's source package, pinned by version (tools/setup.sh unpacks it
# into a folder named after the version). The core files build in every build, so the
# native tests run the same toolkit code as the product; the win32 and dx11 backends
# only in the Windows build. Only the window front ends link these.
set(VELTRANE_IMGUI_VERSION 1.90.1)
set(VELTRANE_IMGUI_DIR "${VELTRANE_DEPS}/src/imgui-${VELTRANE_IMGUI_VERSION}")
if(NOT EXISTS "${VELTRANE_IMGUI_DIR}/imgui.cpp")
  message(FATAL_ERROR "Dear ImGui ${VELTRANE_IMGUI_VERSION} is missing from ${VELTRANE_DEPS}: run tools/setup.sh first")
endif()

add_library(veltrane_imgui STATIC
  "${VELTRANE_IMGUI_DIR}/imgui.cpp"
  "${VELTRANE_IMGUI_DIR}/imgui_draw.cpp"
  "${VELTRANE_IMGUI_DIR}/imgui_tables.cpp"
  "${VELTRANE_IMGUI_DIR}/imgui_widgets.cpp")
target_include_directories(veltrane_imgui SYSTEM PUBLIC "${VELTRANE_IMGUI_DIR}")
# Only the current key input interface; ImVec2 arithmetic for the drawing code.
target_compile_definitions(veltrane_imgui PUBLIC IMGUI_DISABLE_OBSOLETE_KEYIO IMGUI_DEFINE_MATH_OPERATORS)
target_compile_options(veltrane_imgui PRIVATE -w)

if(WIN32)
  add_library(veltrane_imgui_win32 STATIC
    "${VELTRANE_IMGUI_DIR}/backends/imgui_impl_win32.cpp"
    "${VELTRANE_IMGUI_DIR}/backends/imgui_impl_dx11.cpp")
  target_include_directories(veltrane_imgui_win32 SYSTEM PUBLIC "${VELTRANE_IMGUI_DIR}/backends")
  # No gamepad: the backend would load XInput, whose own thread goes on running in the
  # library after the backend's shutdown has unloaded it (under Wine that thread then
  # faults as the window closes). The windows take keyboard and pointer input only.
  target_compile_definitions(veltrane_imgui_win32 PRIVATE UNICODE _UNICODE IMGUI_IMPL_WIN32_DISABLE_GAMEPAD)
  target_compile_options(veltrane_imgui_win32 PRIVATE -w)
  target_link_libraries(veltrane_imgui_win32 PUBLIC veltrane_imgui d3d11 dxgi d3dcompiler dwmapi gdi32 imm32 user32)
endif()
