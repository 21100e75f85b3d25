# Third-party pieces, all fetched by tools/setup.sh into VELTRANE_DEPS or installed by apt.

if(NOT EXISTS "${VELTRANE_DEPS}/onnxruntime/include/onnxruntime_c_api.h")
  message(FATAL_ERROR "ONNX Runtime is missing from ${VELTRANE_DEPS}: run tools/setup.sh first")
endif()

# ONNX Runtime is loaded at run time; only its C API header is compiled against.
add_library(veltrane_onnxruntime_headers INTERFACE)
target_include_directories(veltrane_onnxruntime_headers SYSTEM INTERFACE "${VELTRANE_DEPS}/onnxruntime/include")

# The runtime library files that must lie beside every executable that loads it.
if(WIN32)
  file(GLOB VELTRANE_RUNTIME_FILES "${VELTRANE_DEPS}/onnxruntime/win/*.dll")
else()
  set(VELTRANE_RUNTIME_FILES "${VELTRANE_DEPS}/onnxruntime/linux/libonnxruntime.so.1")
endif()
file(COPY ${VELTRANE_RUNTIME_FILES} DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")

add_library(veltrane_third_party INTERFACE)
if(WIN32)
  # Header-only libraries come from Debian's headers through a folder that holds only them.
  target_include_directories(veltrane_third_party SYSTEM INTERFACE
    "${VELTRANE_DEPS}/mingw/include"
    "${VELTRANE_DEPS}/mingw/libjpeg-turbo/include")
  target_link_libraries(veltrane_third_party INTERFACE "${VELTRANE_DEPS}/mingw/libjpeg-turbo/lib/libjpeg.a")
else()
  find_package(nlohmann_json 3 REQUIRED)
  find_package(JPEG REQUIRED)
  target_link_libraries(veltrane_third_party INTERFACE nlohmann_json::nlohmann_json JPEG::JPEG ${CMAKE_DL_LIBS})
endif()

include(cmake/Imgui.cmake)
