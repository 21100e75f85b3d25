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

With --cost-models it writes instead two models with random weights (a fixed seed,
so every run writes the same files) whose compute cost is that of the tracker's
real models, for benchmarks of the tracker's CPU use at the camera's pace:

  cost_face_detector.onnx      [1,3,640,640] -> [1,5,8400]: a one-class YOLOv8n
      (about 3.0 M parameters, 4.0 G multiply-adds) with its box decode; on any
      camera-like input every anchor scores about 0.9 or more, the stride-8 ones
      highest, so the best anchor is a box of about 120 pixels.
  cost_head_pose.onnx          [1,3,224,224] -> [1,6]: a RepVGG-B1g2 in its fused
      form (about 39.3 M parameters, 8.8 G multiply-adds, 157 MB); the first three
      outputs are finite angles.

It prints each model's parameter count and multiply-adds (those of the convolutions
and the linear head, counted from the layer shapes) and fails, writing nothing, when
they stray more than 3 per cent from those figures.

Usage: make_test_models.py OUTPUT_FOLDER
       make_test_models.py --cost-models OUTPUT_FOLDER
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


# --- cost models -------------------------------------------------------------------
#
# Random weights with the layer shapes of the real models, so a run costs what a real
# run costs.

COST_SEED = 20261215
COST_TOLERANCE = 0.03


class CostGraph:
    """Collects the nodes and weights of one model and counts its parameters and
    multiply-adds from the layer shapes as they are added."""

    def __init__(self, seed):
        self.rng = np.random.default_rng(seed)
        self.nodes = []
        self.initializers = []
        self.parameters = 0
        self.multiply_adds = 0
        self.serial = 0

    def name(self, prefix):
        self.serial += 1
        return f"{prefix}{self.serial}"

    def constant(self, prefix, values, dtype=np.float32):
        name = self.name(prefix)
        self.initializers.append(const(name, values, dtype))
        return name

    def node(self, op, inputs, prefix, outputs=1, **attributes):
        names = [self.name(prefix) for _ in range(outputs)]
        self.nodes.append(helper.make_node(op, inputs, names, **attributes))
        return names[0] if outputs == 1 else names

    def random(self, shape, std):
        return self.rng.standard_normal(shape, dtype=np.float32) * np.float32(std)

    def conv(self, x, weight, bias, side, stride=1, groups=1):
        """A convolution with bias and the padding that keeps the side at stride 1;
        returns the output and its side."""
        k = weight.shape[-1]
        pad = k // 2
        out_side = (side + 2 * pad - k) // stride + 1
        self.parameters += weight.size + bias.size
        self.multiply_adds += weight.size * out_side * out_side
        y = self.node("Conv", [x, self.constant("w", weight), self.constant("b", bias)], "conv",
                      kernel_shape=[k, k], strides=[stride, stride], pads=[pad] * 4, group=groups)
        return y, out_side

    def linear(self, x, weight, bias):
        self.parameters += weight.size + bias.size
        self.multiply_adds += weight.size
        return self.node("Gemm", [x, self.constant("w", weight), self.constant("b", bias)], "fc", transB=1)

    def save(self, folder, file_name, inputs, outputs):
        save(folder, file_name, self.nodes, inputs, outputs, self.initializers)


def check_cost(file_name, graph, parameters, multiply_adds):
    print(f"{file_name}: {graph.parameters:,} parameters ({graph.parameters / 1e6:.2f} M), "
          f"{graph.multiply_adds:,} multiply-adds ({graph.multiply_adds / 1e9:.2f} G)")
    for what, counted, wanted in (("parameters", graph.parameters, parameters),
                                  ("multiply-adds", graph.multiply_adds, multiply_adds)):
        if abs(counted / wanted - 1) > COST_TOLERANCE:
            sys.exit(f"{file_name}: {counted:,} {what}, not within {COST_TOLERANCE:.0%} of {wanted:,}")


def conv_values(x, weight, stride):
    """The convolution without bias of an [N, C, H, W] array, for setting the
    detector's weights."""
    c_out, c_in, k, _ = weight.shape
    pad = k // 2
    padded = np.pad(x, ((0, 0), (0, 0), (pad, pad), (pad, pad)))
    windows = np.lib.stride_tricks.sliding_window_view(padded, (k, k), axis=(2, 3))[:, :, ::stride, ::stride]
    count, side = windows.shape[0], windows.shape[2]
    columns = windows.transpose(1, 4, 5, 0, 2, 3).reshape(c_in * k * k, count * side * side)
    return (weight.reshape(c_out, -1) @ columns).reshape(c_out, count, side, side).transpose(1, 0, 2, 3)


def silu(x):
    return x / (1 + np.exp(-x))


def calibration_images(rng, side):
    """Inputs across the range a camera gives, in 0..1: soft colour waves with a
    little noise, at several brightnesses and frequencies, and the extremes: black,
    white, grey, noise, a hard edge."""
    ys, xs = np.mgrid[0:side, 0:side] / side
    images = []
    for level, frequency in ((0.5, 12), (0.3, 30), (0.7, 60), (0.5, 4)):
        image = np.full((3, side, side), level)
        for channel in image:
            for fx, fy, phase in rng.uniform([-frequency, -frequency, 0], [frequency, frequency, 2 * np.pi], (4, 3)):
                channel += 0.1 * np.sin(fx * xs + fy * ys + phase)
        images.append(image + rng.uniform(-0.05, 0.05, image.shape))
    images += [np.zeros((3, side, side)), np.ones((3, side, side)), np.full((3, side, side), 0.5),
               rng.uniform(0, 1, (3, side, side)), np.broadcast_to(xs > 0.5, (3, side, side))]
    return np.clip(np.stack(images), 0, 1).astype(np.float32)


# A tensor of the detector as it is built: its name, its side in the model and its
# values on the calibration images.
class Feature:
    def __init__(self, name, side, values):
        self.name, self.side, self.values = name, side, values

    @property
    def channels(self):
        return self.values.shape[1]


class YoloBuilder(CostGraph):
    """Builds the detector while running small calibration images through it: each
    convolution's output is normalised per channel over those images, as trained
    batch norm folded into the weights and biases would leave it, so the activations
    keep their size through the network whatever the input."""

    def calibrated_conv(self, x, c_out, k, stride=1, std=1.0, mean=0.0):
        weight = self.random((c_out, x.channels, k, k), 1.0)
        raw = conv_values(x.values, weight, stride)
        spread = raw.std(axis=(0, 2, 3))
        # A channel that barely moves on the calibration images is not blown up.
        scale = std / np.maximum(spread, 0.05 * spread.mean())
        weight *= scale.reshape(-1, 1, 1, 1).astype(np.float32)
        centre = raw.mean(axis=(0, 2, 3))
        bias = (mean - centre * scale).astype(np.float32)
        name, side = self.conv(x.name, weight, bias, x.side, stride)
        values = (raw - centre.reshape(1, -1, 1, 1)) * scale.reshape(1, -1, 1, 1) + mean
        return Feature(name, side, values.astype(np.float32))

    def conv_silu(self, x, c_out, k=1, stride=1):
        y = self.calibrated_conv(x, c_out, k, stride)
        gate = self.node("Sigmoid", [y.name], "sig")
        return Feature(self.node("Mul", [y.name, gate], "silu"), y.side, silu(y.values))

    def concat(self, features):
        name = self.node("Concat", [f.name for f in features], "cat", axis=1)
        return Feature(name, features[0].side, np.concatenate([f.values for f in features], axis=1))

    def bottleneck(self, x, shortcut):
        y = self.conv_silu(self.conv_silu(x, x.channels, 3), x.channels, 3)
        if not shortcut:
            return y
        return Feature(self.node("Add", [x.name, y.name], "res"), x.side, x.values + y.values)

    def c2f(self, x, c_out, repeats, shortcut):
        y = self.conv_silu(x, c_out)
        hidden = c_out // 2
        halves = [Feature(name, y.side, part) for name, part in
                  zip(self.node("Split", [y.name], "half", outputs=2, axis=1),
                      (y.values[:, :hidden], y.values[:, hidden:]))]
        for _ in range(repeats):
            halves.append(self.bottleneck(halves[-1], shortcut))
        return self.conv_silu(self.concat(halves), c_out)

    def sppf(self, x, c_out):
        pooled = [self.conv_silu(x, x.channels // 2)]
        for _ in range(3):
            name = self.node("MaxPool", [pooled[-1].name], "pool", kernel_shape=[5, 5], strides=[1, 1],
                             pads=[2, 2, 2, 2])
            padded = np.pad(pooled[-1].values, ((0, 0), (0, 0), (2, 2), (2, 2)), constant_values=-np.inf)
            values = np.lib.stride_tricks.sliding_window_view(padded, (5, 5), axis=(2, 3)).max(axis=(4, 5))
            pooled.append(Feature(name, x.side, values))
        return self.conv_silu(self.concat(pooled), c_out)

    def upsample(self, x):
        name = self.node("Resize", [x.name, "", self.constant("scales", [1, 1, 2, 2])], "up", mode="nearest",
                         coordinate_transformation_mode="asymmetric", nearest_mode="floor")
        return Feature(name, x.side * 2, x.values.repeat(2, axis=2).repeat(2, axis=3))


DETECTOR_STRIDES = [8, 16, 32]
DETECTOR_BINS = 16
DETECTOR_BRANCH = 64
DETECTOR_ANCHORS = sum((DETECTOR_SIDE // s) ** 2 for s in DETECTOR_STRIDES)
# The calibration images' side: small, to keep the calibration quick, yet large
# enough that the deepest level's 6 by 6 cells give it the statistics of a full frame.
DETECTOR_CALIBRATION_SIDE = 192
# Class logits per level, with a spread of DETECTOR_CLASS_SPREAD on the calibration
# images: every anchor scores above 0.9 and the stride-8 ones, whose boxes are the
# size of a near face, score highest, so the best anchor is one of them.
DETECTOR_CLASS_MEAN = [5.0, 3.5, 3.0]
DETECTOR_CLASS_SPREAD = 0.1
# The spread of the box bins' logits: the bins stay near even, so a box is about 15
# cells on a side.
DETECTOR_BOX_SPREAD = 0.5


def build_cost_detector(g):
    x = Feature("image", DETECTOR_SIDE, calibration_images(g.rng, DETECTOR_CALIBRATION_SIDE))
    x = g.conv_silu(x, 16, 3, 2)
    x = g.conv_silu(x, 32, 3, 2)
    x = g.c2f(x, 32, 1, True)
    x = g.conv_silu(x, 64, 3, 2)
    p3 = g.c2f(x, 64, 2, True)
    x = g.conv_silu(p3, 128, 3, 2)
    p4 = g.c2f(x, 128, 2, True)
    x = g.conv_silu(p4, 256, 3, 2)
    x = g.c2f(x, 256, 1, True)
    p5 = g.sppf(x, 256)

    top4 = g.c2f(g.concat([g.upsample(p5), p4]), 128, 1, False)
    out3 = g.c2f(g.concat([g.upsample(top4), p3]), 64, 1, False)
    out4 = g.c2f(g.concat([g.conv_silu(out3, 64, 3, 2), top4]), 128, 1, False)
    out5 = g.c2f(g.concat([g.conv_silu(out4, 128, 3, 2), p5]), 256, 1, False)

    boxes, classes = [], []
    for level, class_mean in zip([out3, out4, out5], DETECTOR_CLASS_MEAN):
        cells = level.side * level.side
        b = g.conv_silu(g.conv_silu(level, DETECTOR_BRANCH, 3), DETECTOR_BRANCH, 3)
        b = g.calibrated_conv(b, 4 * DETECTOR_BINS, 1, std=DETECTOR_BOX_SPREAD)
        boxes.append(g.node("Reshape", [b.name, g.constant("shape", [1, 4 * DETECTOR_BINS, cells], np.int64)],
                            "flat"))
        c = g.conv_silu(g.conv_silu(level, DETECTOR_BRANCH, 3), DETECTOR_BRANCH, 3)
        c = g.calibrated_conv(c, 1, 1, std=DETECTOR_CLASS_SPREAD, mean=class_mean)
        classes.append(g.node("Reshape", [c.name, g.constant("shape", [1, 1, cells], np.int64)], "flat"))

    # The box decode: a distance per side as the expectation over the bins, from the
    # anchor point at the cell's centre, in input pixels.
    box = g.node("Concat", boxes, "cat", axis=2)
    bins = g.node("Reshape", [box, g.constant("shape", [1, 4, DETECTOR_BINS, DETECTOR_ANCHORS], np.int64)], "bins")
    odds = g.node("Softmax", [bins], "soft", axis=2)
    weighted = g.node("Mul", [odds, g.constant("bin", np.arange(DETECTOR_BINS).reshape(1, 1, DETECTOR_BINS, 1))],
                      "wbin")
    distance = g.node("ReduceSum", [weighted, g.constant("axis", [2], np.int64)], "dist", keepdims=0)
    near, far = g.node("Split", [distance], "side", outputs=2, axis=1)
    points, strides = [], []
    for stride in DETECTOR_STRIDES:
        cells = DETECTOR_SIDE // stride
        ys, xs = np.meshgrid(np.arange(cells) + 0.5, np.arange(cells) + 0.5, indexing="ij")
        points.append(np.stack([xs.ravel(), ys.ravel()]))
        strides.append(np.full(cells * cells, stride))
    anchor = g.constant("anchor", np.concatenate(points, axis=1).reshape(1, 2, DETECTOR_ANCHORS))
    stride = g.constant("stride", np.concatenate(strides).reshape(1, 1, DETECTOR_ANCHORS))
    offset = g.node("Mul", [g.node("Sub", [far, near], "skew"), g.constant("half", 0.5)], "off")
    centre = g.node("Mul", [g.node("Add", [anchor, offset], "ctr"), stride], "cxy")
    size = g.node("Mul", [g.node("Add", [near, far], "span"), stride], "wh")
    score = g.node("Sigmoid", [g.node("Concat", classes, "cat", axis=2)], "score")
    g.nodes.append(helper.make_node("Concat", [centre, size, score], ["detections"], axis=1))


# The head's weights give angles of some degrees.
POSE_HEAD_GAIN = 10.0


def build_cost_head_pose(g):
    """RepVGG-B1g2 in its fused form: one 3x3 convolution with bias and a ReLU per
    layer, the first of each stage at stride 2, two groups on layers 2, 4, ..., 26
    counted from the first layer after the stem. He-scaled weights and small biases
    keep the ReLU activations' size from layer to layer."""
    widths = [64, 128, 256, 512, 2048]
    depths = [1, 4, 6, 16, 1]
    x, channels, side = "crop", 3, POSE_SIDE
    layer = 0
    for stage, (width, depth) in enumerate(zip(widths, depths)):
        for i in range(depth):
            groups = 2 if stage > 0 and layer % 2 == 0 else 1
            fan_in = channels // groups * 9
            weight = g.random((width, channels // groups, 3, 3), np.sqrt(2.0 / fan_in))
            y, side = g.conv(x, weight, g.random((width,), 0.01), side, 2 if i == 0 else 1, groups)
            x, channels = g.node("Relu", [y], "relu"), width
            layer += 1
    pooled = g.node("GlobalAveragePool", [x], "gap")
    flat = g.node("Flatten", [pooled], "vec", axis=1)
    angles = g.linear(flat, g.random((6, channels), POSE_HEAD_GAIN / np.sqrt(channels)), np.zeros(6, np.float32))
    g.nodes.append(helper.make_node("Identity", [angles], ["pose"]))


def make_cost_models(folder):
    detector = YoloBuilder(COST_SEED)
    build_cost_detector(detector)
    check_cost("cost_face_detector.onnx", detector, 3_000_000, 4_000_000_000)
    pose = CostGraph(COST_SEED + 1)
    build_cost_head_pose(pose)
    check_cost("cost_head_pose.onnx", pose, 39_300_000, 8_800_000_000)

    # Both counts hold before either file is written.
    detector.save(folder, "cost_face_detector.onnx", [tensor("image", [1, 3, DETECTOR_SIDE, DETECTOR_SIDE])],
                  [tensor("detections", [1, 5, DETECTOR_ANCHORS])])
    pose.save(folder, "cost_head_pose.onnx", [tensor("crop", [1, 3, POSE_SIDE, POSE_SIDE])],
              [tensor("pose", [1, 6])])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--cost-models":
        os.makedirs(sys.argv[2], exist_ok=True)
        make_cost_models(sys.argv[2])
        return
    if len(sys.argv) != 2 or sys.argv[1].startswith("--"):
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
