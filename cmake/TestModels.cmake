# Tiny ONNX models for the tests, generated at build time into bin/ by
# tools/make_test_models.py (python3-onnx, which only Debian's /usr/bin/python3 has).
# Tests copy them under the product's model file names where they need those:
#
#   test_face_detector.onnx          as yolov8n_face_lindevs.onnx
#   test_head_pose.onnx              as sixdrepnet360_224.onnx
#   test_face_landmarks.onnx         as face_landmarks_detector.onnx
#   test_face_blendshapes.onnx       as face_blendshapes.onnx
#
# and the variants for error paths: test_face_detector_4rows, _no_anchors, _int64;
# test_head_pose_2floats, _int64, _wrong_input, _nonfinite; test_face_landmarks_short (1433
# floats); test_face_blendshapes_short (10 scores) and _11 (the fewest accepted). The
# script's header says what each model computes. Tests that load them depend on the
# target veltrane_test_models.

if(VELTRANE_FUZZ OR VELTRANE_BENCH)
  return()
endif()

set(VELTRANE_MODEL_PYTHON /usr/bin/python3)
set(VELTRANE_MODEL_SCRIPT "${CMAKE_SOURCE_DIR}/tools/make_test_models.py")
set(VELTRANE_TEST_MODEL_NAMES
  test_face_detector test_face_detector_4rows test_face_detector_no_anchors test_face_detector_int64
  test_head_pose test_head_pose_2floats test_head_pose_int64 test_head_pose_wrong_input test_head_pose_nonfinite
  test_face_landmarks test_face_landmarks_short
  test_face_blendshapes test_face_blendshapes_short test_face_blendshapes_11)

set(VELTRANE_TEST_MODELS "")
foreach(name ${VELTRANE_TEST_MODEL_NAMES})
  list(APPEND VELTRANE_TEST_MODELS "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.onnx")
endforeach()

add_custom_command(
  OUTPUT ${VELTRANE_TEST_MODELS}
  COMMAND ${VELTRANE_MODEL_PYTHON} "${VELTRANE_MODEL_SCRIPT}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
  DEPENDS "${VELTRANE_MODEL_SCRIPT}"
  COMMENT "Generating the test models"
  VERBATIM)
add_custom_target(veltrane_test_models ALL DEPENDS ${VELTRANE_TEST_MODELS})
