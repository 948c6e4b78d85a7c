#!/usr/bin/env python3
"""Writes the sample models: a textured box and a skinned strip of three
bones with two animations, as binary bundles (".c3b") of every version the
reader accepts and as JSON bundles (".c3t"), plus their textures.

Usage: make_models.py OUTPUT_DIR [FUZZ_CORPUS_DIR]
With a corpus folder the bundles also become the seeds of the model
harnesses (model_c3b, model_c3t, and sprite3d with a first byte for the form).
Deterministic: the same description always gives the same bytes.
"""
import json
import math
import os
import struct
import sys
import zlib

IDENTITY = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]


def translation(x, y, z):
    m = list(IDENTITY)
    m[12], m[13], m[14] = float(x), float(y), float(z)
    return m


# --- the description --------------------------------------------------------

def box_model():
    """A unit cube centred on the origin: position, normal, uv per corner."""
    faces = [  # normal, u axis, v axis
        ((0, 0, 1), (1, 0, 0), (0, 1, 0)),
        ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
        ((1, 0, 0), (0, 0, -1), (0, 1, 0)),
        ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
        ((0, 1, 0), (1, 0, 0), (0, 0, -1)),
        ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
    ]
    vertices, indices = [], []
    for n, u, v in faces:
        base = len(vertices) // 8
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [0.5 * (n[i] + su * u[i] + sv * v[i]) for i in range(3)]
            # v runs up from the image's last row (v = 0) to its first, so the
            # image's first row lands on the face's top edge.
            vertices += p + [float(c) for c in n] + [(su + 1) / 2.0, (sv + 1) / 2.0]
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return {
        "attributes": [(3, "VERTEX_ATTRIB_POSITION"), (3, "VERTEX_ATTRIB_NORMAL"), (2, "VERTEX_ATTRIB_TEX_COORD")],
        "vertices": vertices,
        "parts": [("box_part", indices)],
        "materials": [("box_mat", [("box_tex", "box.png", "DIFFUSE", "CLAMP", "CLAMP")])],
        "nodes": [{"id": "box", "skeleton": False, "transform": IDENTITY,
                   "parts": [("box_part", "box_mat", [])], "children": []}],
        "skin": None,
        "animations": [],
    }


BONES = ["bone0", "bone1", "bone2"]


def strip_model():
    """A strip 1 wide and 3 tall standing on the origin; bone i holds row i."""
    vertices, indices = [], []
    for row in range(4):
        bone = min(row, 2)
        for x in (-0.5, 0.5):
            vertices += [x, float(row), 0.0, x + 0.5, row / 3.0,
                         1.0, 0.0, 0.0, 0.0, float(bone), 0.0, 0.0, 0.0]
    for row in range(3):
        a = row * 2
        indices += [a, a + 1, a + 3, a, a + 3, a + 2]
    inverse_bind = [translation(0, -i, 0) for i in range(3)]
    origin = [IDENTITY, translation(0, 1, 0), translation(0, 1, 0)]
    skeleton = {"id": "root", "skeleton": True, "transform": IDENTITY, "parts": [], "children": []}
    parent = skeleton
    for i, name in enumerate(BONES):
        child = {"id": name, "skeleton": True, "transform": origin[i], "parts": [], "children": []}
        parent["children"].append(child)
        parent = child
    half_turn = math.sin(math.radians(15)), math.cos(math.radians(15))
    return {
        "attributes": [(3, "VERTEX_ATTRIB_POSITION"), (2, "VERTEX_ATTRIB_TEX_COORD"),
                       (4, "VERTEX_ATTRIB_BLEND_WEIGHT"), (4, "VERTEX_ATTRIB_BLEND_INDEX")],
        "vertices": vertices,
        "parts": [("strip_part", indices)],
        "materials": [("strip_mat", [("strip_tex", "strip.png", "DIFFUSE", "REPEAT", "CLAMP")])],
        "nodes": [
            {"id": "strip", "skeleton": False, "transform": IDENTITY,
             "parts": [("strip_part", "strip_mat", list(zip(BONES, inverse_bind)))], "children": []},
            skeleton,
        ],
        "skin": {
            "bones": list(zip(BONES, inverse_bind)),
            "root": ("root", IDENTITY),
            "links": [("bone0", "root", origin[0]), ("bone1", "bone0", origin[1]), ("bone2", "bone1", origin[2])],
        },
        # Keys: (time as a fraction of the length, rotation or None, scale or
        # None, translation or None).
        "animations": [
            ("wave", 1.0, {
                "bone1": [(0.0, (0, 0, 0, 1), None, None),
                          (0.5, (0, 0, half_turn[0], half_turn[1]), None, None),
                          (1.0, (0, 0, 0, 1), None, None)],
            }),
            ("stretch", 2.0, {
                "bone0": [(0.0, None, None, (0, 0, 0)), (1.0, None, None, (1, 0, 0))],
                "bone2": [(0.0, None, (1, 1, 1), None), (1.0, None, (2, 2, 2), None)],
            }),
        ],
    }


# --- binary bundles ---------------------------------------------------------

class Writer:
    def __init__(self):
        self.data = bytearray()

    def u8(self, v):
        self.data += struct.pack("<B", v)

    def u32(self, v):
        self.data += struct.pack("<I", v)

    def f32(self, *values):
        for v in values:
            self.data += struct.pack("<f", v)

    def string(self, s):
        b = s.encode()
        self.u32(len(b))
        self.data += b

    def matrix(self, m):
        self.f32(*m)


OLD_USAGE = {"VERTEX_ATTRIB_POSITION": 0, "VERTEX_ATTRIB_TEX_COORD": 2, "VERTEX_ATTRIB_NORMAL": 3,
             "VERTEX_ATTRIB_BLEND_WEIGHT": 4, "VERTEX_ATTRIB_BLEND_INDEX": 5}


def box_of(model, indices):
    stride = sum(size for size, _ in model["attributes"])
    pts = [model["vertices"][i * stride:i * stride + 3] for i in indices]
    return [min(p[k] for p in pts) for k in range(3)] + [max(p[k] for p in pts) for k in range(3)]


def mesh_section(model, version):
    w = Writer()
    v = model["vertices"]
    if version in ("0.1", "0.2"):
        w.u32(len(model["attributes"]))
        for size, name in model["attributes"]:
            w.u32(OLD_USAGE[name])
            w.u32(size)
        w.u32(len(v))
        w.f32(*v)
        indices = model["parts"][0][1]
        w.u32(len(indices))
        for i in indices:
            w.data += struct.pack("<H", i)
        return w.data
    w.u32(1)
    w.u32(len(model["attributes"]))
    for size, name in model["attributes"]:
        w.u32(size)
        w.string("GL_FLOAT")
        w.string(name)
    w.u32(len(v))
    w.f32(*v)
    w.u32(len(model["parts"]))
    for part_id, indices in model["parts"]:
        w.string(part_id)
        w.u32(len(indices))
        for i in indices:
            w.data += struct.pack("<H", i)
        if version not in ("0.3", "0.4", "0.5"):
            w.f32(*box_of(model, indices))
    return w.data


def material_section(model, version):
    w = Writer()
    if version == "0.1":
        w.string(model["materials"][0][1][0][1])
        return w.data
    if version == "0.2":
        w.u32(len(model["materials"]))
        for _, textures in model["materials"]:
            w.string(textures[0][1])
        return w.data
    w.u32(len(model["materials"]))
    for material_id, textures in model["materials"]:
        w.string(material_id)
        w.f32(*([0.5] * 14))
        w.u32(len(textures))
        for tex_id, filename, usage, wrap_u, wrap_v in textures:
            w.string(tex_id)
            w.string(filename)
            w.f32(0, 0, 1, 1)
            w.string(usage)
            w.string(wrap_u)
            w.string(wrap_v)
    return w.data


def write_node(w, node):
    w.string(node["id"])
    w.u8(1 if node["skeleton"] else 0)
    w.matrix(node["transform"])
    w.u32(len(node["parts"]))
    for mesh_part, material, bones in node["parts"]:
        w.string(mesh_part)
        w.string(material)
        w.u32(len(bones))
        for name, m in bones:
            w.string(name)
            w.matrix(m)
        w.u32(1)  # one uv mapping of one entry
        w.u32(1)
        w.u32(0)
    w.u32(len(node["children"]))
    for child in node["children"]:
        write_node(w, child)


def node_section(model):
    w = Writer()
    w.u32(len(model["nodes"]))
    for node in model["nodes"]:
        write_node(w, node)
    return w.data


def skin_section(model):
    skin = model["skin"]
    w = Writer()
    w.string("")
    w.matrix(IDENTITY)
    w.u32(len(skin["bones"]))
    for name, m in skin["bones"]:
        w.string(name)
        w.matrix(m)
    w.string(skin["root"][0])
    w.matrix(skin["root"][1])
    w.u32(len(skin["links"]))
    for bone, parent, m in skin["links"]:
        w.string(bone)
        w.string(parent)
        w.matrix(m)
    return w.data


def write_animation(w, animation, version):
    name, length, bones = animation
    w.string(name)
    w.f32(length)
    w.u32(len(bones))
    for bone, keys in sorted(bones.items()):
        w.string(bone)
        w.u32(len(keys))
        for time, rotation, scale, move in keys:
            w.f32(time)
            if version in ("0.1", "0.2", "0.3"):
                w.f32(*(rotation or (0, 0, 0, 1)))
                w.f32(*(scale or (1, 1, 1)))
                w.f32(*(move or (0, 0, 0)))
                continue
            w.u8((1 if rotation else 0) | (2 if scale else 0) | (4 if move else 0))
            if rotation:
                w.f32(*rotation)
            if scale:
                w.f32(*scale)
            if move:
                w.f32(*move)


def binary_bundle(model, version):
    sections = []  # (id, type, bytes)
    sections.append(("mesh", 34, mesh_section(model, version)))
    sections.append(("material", 16, material_section(model, version)))
    if version not in ("0.1", "0.2"):
        sections.append(("nodes", 2, node_section(model)))
    if model["skin"]:
        sections.append(("skin", 36, skin_section(model)))
    animations = model["animations"]
    if animations:
        if version in ("0.1", "0.2"):
            w = Writer()
            write_animation(w, animations[0], version)
            sections.append(("animations", 3, w.data))
        elif version in ("0.3", "0.4"):
            w = Writer()
            w.u32(len(animations))
            for a in animations:
                write_animation(w, a, version)
            sections.append(("animations", 3, w.data))
        else:
            for a in animations:
                w = Writer()
                write_animation(w, a, version)
                sections.append((a[0] + "animation", 3, w.data))

    major, minor = (int(x) for x in version.split("."))
    header = Writer()
    header.data += b"C3B\0"
    header.u8(major)
    header.u8(minor)
    header.u32(len(sections))
    table_size = sum(4 + len(s[0].encode()) + 8 for s in sections)
    offset = len(header.data) + table_size
    for section_id, section_type, data in sections:
        header.string(section_id)
        header.u32(section_type)
        header.u32(offset)
        offset += len(data)
    out = bytes(header.data)
    for _, _, data in sections:
        out += bytes(data)
    return out


# --- JSON bundles -----------------------------------------------------------

def json_node(node):
    out = {"id": node["id"], "skeleton": node["skeleton"], "transform": node["transform"]}
    if node["parts"]:
        out["parts"] = [{"meshpartid": mp, "materialid": mat,
                         "bones": [{"node": name, "transform": m} for name, m in bones]}
                        for mp, mat, bones in node["parts"]]
    if node["children"]:
        out["children"] = [json_node(c) for c in node["children"]]
    return out


def json_keys(keys):
    out = []
    for time, rotation, scale, move in keys:
        k = {"keytime": time}
        if rotation:
            k["rotation"] = list(rotation)
        if scale:
            k["scale"] = list(scale)
        if move:
            k["translation"] = list(move)
        out.append(k)
    return out


def json_animations(model):
    return [{"id": name, "length": length,
             "bones": [{"boneId": b, "keyframes": json_keys(k)} for b, k in sorted(bones.items())]}
            for name, length, bones in model["animations"]]


def json_skin(model):
    skin = model["skin"]
    links = {}
    for bone, parent, m in skin["links"]:
        links.setdefault(parent, []).append((bone, m))

    def entry(name, m):
        e = {"id": name, "tansform": m}
        if name in links:
            e["children"] = [entry(b, bm) for b, bm in links[name]]
        return e

    return [{"bones": [{"node": n, "bindshape": m} for n, m in skin["bones"]]}, entry(*skin["root"])]


def attributes_json(model):
    return [{"size": s, "type": "GL_FLOAT", "attribute": n} for s, n in model["attributes"]]


def json_bundle(model, version):
    doc = {}
    if version == "1.2":
        doc["version"] = [1, 2]
        indices = model["parts"][0][1]
        doc["mesh"] = [{"attributes": attributes_json(model),
                        "body": [{"vertexsize": len(model["vertices"]), "vertices": model["vertices"],
                                  "indexnum": len(indices), "indices": indices}]}]
        doc["material"] = [{"base": [{"filename": model["materials"][0][1][0][1]}]}]
        if model["skin"]:
            doc["skin"] = json_skin(model)
        doc["animation"] = json_animations(model)
    else:
        doc["version"] = version
        doc["meshes"] = [{"attributes": attributes_json(model), "vertices": model["vertices"],
                          "parts": [{"id": pid, "indices": idx, "aabb": box_of(model, idx)}
                                    for pid, idx in model["parts"]]}]
        doc["materials"] = [{"id": mid, "textures": [{"id": t[0], "filename": t[1], "type": t[2],
                                                      "wrapModeU": t[3], "wrapModeV": t[4]} for t in texs]}
                            for mid, texs in model["materials"]]
        doc["nodes"] = [json_node(n) for n in model["nodes"]]
        if model["skin"]:
            doc["skin"] = json_skin(model)
        doc["animations"] = json_animations(model)
    return (json.dumps(doc, sort_keys=True, separators=(",", ":")) + "\n").encode()


# --- textures ---------------------------------------------------------------

def png(width, height, rows):
    raw = b"".join(b"\0" + bytes(row) for row in rows)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def striped_png(colours):
    """One row of 4 pixels per colour, top row first."""
    return png(4, len(colours), [list(c) * 4 for c in colours])


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    files = {}
    box, strip = box_model(), strip_model()
    files["box.c3b"] = binary_bundle(box, "0.6")
    files["box_0_1.c3b"] = binary_bundle(box, "0.1")
    files["box.c3t"] = json_bundle(box, "0.6")
    for version in ("0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"):
        files["strip_%s.c3b" % version.replace(".", "_")] = binary_bundle(strip, version)
    files["strip.c3t"] = json_bundle(strip, "0.6")
    files["strip_1_2.c3t"] = json_bundle(strip, "1.2")
    files["box.png"] = striped_png([(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 0, 255)])
    files["strip.png"] = striped_png([(255, 255, 255, 255)])
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    if len(sys.argv) == 3:
        for name, data in sorted(files.items()):
            kind = name.rsplit(".", 1)[1]
            if kind in ("c3b", "c3t"):
                seeds = os.path.join(sys.argv[2], "model_" + kind)
                os.makedirs(seeds, exist_ok=True)
                with open(os.path.join(seeds, name), "wb") as f:
                    f.write(data)
                sprites = os.path.join(sys.argv[2], "sprite3d")
                os.makedirs(sprites, exist_ok=True)
                with open(os.path.join(sprites, name), "wb") as f:
                    f.write((b"\1" if kind == "c3t" else b"\0") + data)


if __name__ == "__main__":
    main()
