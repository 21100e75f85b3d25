#!/usr/bin/python3
"""Tiny ONNX models for the tests, with the input and output shapes of the four
models the tracker and the wink action load, and outputs that follow the input in a
simple known way, so a test can move the "face" and watch the result follow through
the real runtime:

  test_face_detector.onnx      [1,3,640,640] -> [1,5,2]. Anchor 0 is fixed at
      (320, 320, 64, 64) with the score 0.4 (never a face); anchor 1 is the bright
      rectangle, the pixels whose channel mean exceeds 0.5: their centroid, the
      number of columns and of rows they touch as width and height, and the score
      0.9 (0 when there are none).
  test_head_pose.onnx          [1,3,224,224] (ImageNet-normalised) -> [1,3]: with
      m the crop's mean red, green and blue in 0..1, yaw, pitch, roll = (m - 0.5) * 180.
  test_face_landmarks.onnx     [1,256,256,3] -> [1,478,3]: even points at the centroid
      of the red pixels (red - green > 0.5), odd points at the centroid of the green
      ones (green - red > 0.5), in input pixels, z = 0.
  test_face_blendshapes.onnx   [1,146,2] -> [1,16]: score 9 is the y of point 9,
      score 10 the y of point 10, every other score 0.

and variants for the error paths: detector outputs [1,4,2], [1,20,0] and int64; a
head-pose output of 2 floats, an int64 one, a model that wants [1,3,112,112] and
one whose angle is not finite where the crop's channel is saturated (mean red above
0.99: yaw NaN; green: pitch +inf; blue: roll -inf);
a landmark output of 1433 floats and blend-shape outputs of 10 and 11.

Usage: make_test_models.py OUTPUT_FOLDER
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
FLOAT = TensorProto.FLOAT


def const(name, values, dtype=np.float32):
    return numpy_helper.from_array(np.asarray(values, dtype=dtype), name)


def save(folder, file_name, nodes, inputs, outputs, initializers):
    graph = helper.make_graph(nodes, file_name.removesuffix(".onnx"), inputs, outputs, initializers)
    model = helper.make_model(graph, producer_name="veltrane-tests",
                              opset_imports=[helper.make_opsetid("", OPSET)])
    model.ir_version = 7
    onnx.checker.check_model(model)
    path = os.path.join(folder, file_name)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(model.SerializeToString())
    os.replace(tmp, path)


def tensor(name, shape, dtype=FLOAT):
    return helper.make_tensor_value_info(name, dtype, shape)


def centroid_nodes(prefix, mask, xs, ys):
    """Nodes giving prefix_cx, prefix_cy (centroid of a 0/1 mask, 0 when empty) and prefix_area."""
    return [
        helper.make_node("ReduceSum", [mask], [f"{prefix}_area"], keepdims=1),
        helper.make_node("Max", [f"{prefix}_area", "one"], [f"{prefix}_safe"]),
        helper.make_node("Mul", [mask, xs], [f"{prefix}_mx"]),
        helper.make_node("Mul", [mask, ys], [f"{prefix}_my"]),
        helper.make_node("ReduceSum", [f"{prefix}_mx"], [f"{prefix}_sx"], keepdims=1),
        helper.make_node("ReduceSum", [f"{prefix}_my"], [f"{prefix}_sy"], keepdims=1),
        helper.make_node("Div", [f"{prefix}_sx", f"{prefix}_safe"], [f"{prefix}_cx"]),
        helper.make_node("Div", [f"{prefix}_sy", f"{prefix}_safe"], [f"{prefix}_cy"]),
    ]


# --- face detector -----------------------------------------------------------------

DETECTOR_SIDE = 640


def detector_nodes():
    centres = np.arange(DETECTOR_SIDE, dtype=np.float32) + 0.5
    initializers = [
        const("half", 0.5),
        const("one", 1.0),
        const("face_score", 0.9),
        const("xs", centres.reshape(1, 1, 1, DETECTOR_SIDE)),
        const("ys", centres.reshape(1, 1, DETECTOR_SIDE, 1)),
        const("decoy", np.array([320, 320, 64, 64, 0.4]).reshape(1, 5, 1)),
        const("column_shape", [1, 5, 1], np.int64),
    ]
    nodes = [
        helper.make_node("ReduceMean", ["image"], ["gray"], axes=[1], keepdims=1),
        helper.make_node("Greater", ["gray", "half"], ["bright"]),
        helper.make_node("Cast", ["bright"], ["mask"], to=FLOAT),
        *centroid_nodes("sq", "mask", "xs", "ys"),
        helper.make_node("ReduceMax", ["mask"], ["columns_hit"], axes=[2], keepdims=1),
        helper.make_node("ReduceMax", ["mask"], ["rows_hit"], axes=[3], keepdims=1),
        helper.make_node("ReduceSum", ["columns_hit"], ["width"], keepdims=1),
        helper.make_node("ReduceSum", ["rows_hit"], ["height"], keepdims=1),
        helper.make_node("Min", ["sq_area", "one"], ["present"]),
        helper.make_node("Mul", ["present", "face_score"], ["score"]),
        helper.make_node("Concat", ["sq_cx", "sq_cy", "width", "height", "score"], ["column4"], axis=1),
        helper.make_node("Reshape", ["column4", "column_shape"], ["column"]),
        helper.make_node("Concat", ["decoy", "column"], ["anchors"], axis=2),
    ]
    return nodes, initializers


def make_detectors(folder):
    image = tensor("image", [1, 3, DETECTOR_SIDE, DETECTOR_SIDE])
    nodes, initializers = detector_nodes()

    save(folder, "test_face_detector.onnx",
         nodes + [helper.make_node("Identity", ["anchors"], ["detections"])],
         [image], [tensor("detections", [1, 5, 2])], initializers)

    save(folder, "test_face_detector_4rows.onnx",
         nodes + [helper.make_node("Slice", ["anchors", "s0", "s4", "s_axis"], ["detections"])],
         [image], [tensor("detections", [1, 4, 2])],
         initializers + [const("s0", [0], np.int64), const("s4", [4], np.int64), const("s_axis", [1], np.int64)])

    save(folder, "test_face_detector_no_anchors.onnx",
         nodes + [helper.make_node("Slice", ["anchors", "s0", "s4", "s_axis"], ["rows4"]),
                  helper.make_node("Tile", ["rows4", "repeats"], ["rows20"]),
                  helper.make_node("Slice", ["rows20", "s0", "s0", "n_axis"], ["detections"])],
         [image], [tensor("detections", [1, 20, 0])],
         initializers + [const("s0", [0], np.int64), const("s4", [4], np.int64), const("s_axis", [1], np.int64),
                         const("n_axis", [2], np.int64), const("repeats", [1, 5, 1], np.int64)])

    save(folder, "test_face_detector_int64.onnx",
         nodes + [helper.make_node("Cast", ["anchors"], ["detections"], to=TensorProto.INT64)],
         [image], [tensor("detections", [1, 5, 2], TensorProto.INT64)], initializers)


# --- head pose ---------------------------------------------------------------------

POSE_SIDE = 224
IMAGENET_MEAN = [0.485, 0.456, 0.406]
IMAGENET_STD = [0.229, 0.224, 0.225]


def make_head_poses(folder):
    initializers = [
        const("mean", np.array(IMAGENET_MEAN).reshape(1, 3)),
        const("std", np.array(IMAGENET_STD).reshape(1, 3)),
        const("half", 0.5),
        const("degrees", 180.0),
    ]
    nodes = [
        helper.make_node("ReduceMean", ["crop"], ["normalised"], axes=[2, 3], keepdims=0),
        helper.make_node("Mul", ["normalised", "std"], ["scaled"]),
        helper.make_node("Add", ["scaled", "mean"], ["unit"]),
        helper.make_node("Sub", ["unit", "half"], ["centred"]),
        helper.make_node("Mul", ["centred", "degrees"], ["angles"]),
    ]
    crop = tensor("crop", [1, 3, POSE_SIDE, POSE_SIDE])

    save(folder, "test_head_pose.onnx", nodes + [helper.make_node("Identity", ["angles"], ["pose"])],
         [crop], [tensor("pose", [1, 3])], initializers)

    # A saturated channel (mean above 0.99) makes its angle non-finite: red a NaN yaw,
    # green an infinite pitch, blue a negative infinite roll.
    save(folder, "test_head_pose_nonfinite.onnx",
         nodes + [helper.make_node("Greater", ["unit", "saturated"], ["broken"]),
                  helper.make_node("Where", ["broken", "non_finite", "angles"], ["pose"])],
         [crop], [tensor("pose", [1, 3])],
         initializers + [const("saturated", 0.99),
                         const("non_finite", np.array([np.nan, np.inf, -np.inf]).reshape(1, 3))])

    save(folder, "test_head_pose_2floats.onnx",
         nodes + [helper.make_node("Slice", ["angles", "s0", "s2", "s_axis"], ["pose"])],
         [crop], [tensor("pose", [1, 2])],
         initializers + [const("s0", [0], np.int64), const("s2", [2], np.int64), const("s_axis", [1], np.int64)])

    save(folder, "test_head_pose_int64.onnx",
         nodes + [helper.make_node("Cast", ["angles"], ["pose"], to=TensorProto.INT64)],
         [crop], [tensor("pose", [1, 3], TensorProto.INT64)], initializers)

    save(folder, "test_head_pose_wrong_input.onnx", nodes + [helper.make_node("Identity", ["angles"], ["pose"])],
         [tensor("crop", [1, 3, POSE_SIDE // 2, POSE_SIDE // 2])], [tensor("pose", [1, 3])], initializers)


# --- face landmarks ----------------------------------------------------------------

LANDMARK_SIDE = 256
LANDMARK_POINTS = 478


def make_landmarks(folder):
    centres = np.arange(LANDMARK_SIDE, dtype=np.float32) + 0.5
    initializers = [
        const("half", 0.5),
        const("one", 1.0),
        const("zero", np.zeros((1, 1, 1, 1))),
        const("xs", centres.reshape(1, 1, LANDMARK_SIDE, 1)),
        const("ys", centres.reshape(1, LANDMARK_SIDE, 1, 1)),
        const("c0", [0], np.int64), const("c1", [1], np.int64), const("c2", [2], np.int64),
        const("channel_axis", [3], np.int64),
        const("point_shape", [1, 3], np.int64),
        const("repeats", [LANDMARK_POINTS // 2, 1], np.int64),
        const("out_shape", [1, LANDMARK_POINTS, 3], np.int64),
        const("flat_shape", [LANDMARK_POINTS * 3], np.int64),
        const("short_end", [LANDMARK_POINTS * 3 - 1], np.int64),
        const("short_shape", [1, LANDMARK_POINTS * 3 - 1], np.int64),
    ]
    nodes = [
        helper.make_node("Slice", ["face", "c0", "c1", "channel_axis"], ["red"]),
        helper.make_node("Slice", ["face", "c1", "c2", "channel_axis"], ["green"]),
        helper.make_node("Sub", ["red", "green"], ["red_excess"]),
        helper.make_node("Sub", ["green", "red"], ["green_excess"]),
        helper.make_node("Greater", ["red_excess", "half"], ["red_on"]),
        helper.make_node("Greater", ["green_excess", "half"], ["green_on"]),
        helper.make_node("Cast", ["red_on"], ["red_mask"], to=FLOAT),
        helper.make_node("Cast", ["green_on"], ["green_mask"], to=FLOAT),
        *centroid_nodes("r", "red_mask", "xs", "ys"),
        *centroid_nodes("g", "green_mask", "xs", "ys"),
        helper.make_node("Concat", ["r_cx", "r_cy", "zero"], ["red_point4"], axis=3),
        helper.make_node("Concat", ["g_cx", "g_cy", "zero"], ["green_point4"], axis=3),
        helper.make_node("Reshape", ["red_point4", "point_shape"], ["red_point"]),
        helper.make_node("Reshape", ["green_point4", "point_shape"], ["green_point"]),
        helper.make_node("Concat", ["red_point", "green_point"], ["pair"], axis=0),
        helper.make_node("Tile", ["pair", "repeats"], ["points"]),
    ]
    face = tensor("face", [1, LANDMARK_SIDE, LANDMARK_SIDE, 3])

    save(folder, "test_face_landmarks.onnx",
         nodes + [helper.make_node("Reshape", ["points", "out_shape"], ["landmarks"])],
         [face], [tensor("landmarks", [1, LANDMARK_POINTS, 3])], initializers)

    save(folder, "test_face_landmarks_short.onnx",
         nodes + [helper.make_node("Reshape", ["points", "flat_shape"], ["flat"]),
                  helper.make_node("Slice", ["flat", "c0", "short_end", "c0"], ["short"]),
                  helper.make_node("Reshape", ["short", "short_shape"], ["landmarks"])],
         [face], [tensor("landmarks", [1, LANDMARK_POINTS * 3 - 1])], initializers)


# --- face blend shapes -------------------------------------------------------------

BLEND_POINTS = 146
BLEND_SCORES = 16
EYE_SCORES = [9, 10]


def make_blendshapes(folder, file_name, score_count):
    before = EYE_SCORES[0] if score_count > EYE_SCORES[1] else score_count - len(EYE_SCORES)
    after = score_count - before - len(EYE_SCORES)
    initializers = [
        const("c1", [1], np.int64), const("c2", [2], np.int64), const("point_axis", [2], np.int64),
        const("eye_points", EYE_SCORES, np.int64),
        const("pick_shape", [len(EYE_SCORES)], np.int64),
        const("pads", [before, after], np.int64),
        const("out_shape", [1, score_count], np.int64),
    ]
    nodes = [
        helper.make_node("Slice", ["points", "c1", "c2", "point_axis"], ["ys"]),
        helper.make_node("Gather", ["ys", "eye_points"], ["picked3"], axis=1),
        helper.make_node("Reshape", ["picked3", "pick_shape"], ["picked"]),
        helper.make_node("Pad", ["picked", "pads"], ["padded"], mode="constant"),
        helper.make_node("Reshape", ["padded", "out_shape"], ["scores"]),
    ]
    save(folder, file_name, nodes, [tensor("points", [1, BLEND_POINTS, 2])],
         [tensor("scores", [1, score_count])], initializers)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    make_detectors(folder)
    make_head_poses(folder)
    make_landmarks(folder)
    make_blendshapes(folder, "test_face_blendshapes.onnx", BLEND_SCORES)
    make_blendshapes(folder, "test_face_blendshapes_short.onnx", 10)
    make_blendshapes(folder, "test_face_blendshapes_11.onnx", 11)


if __name__ == "__main__":
    main()
