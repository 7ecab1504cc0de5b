#!/usr/bin/env python3
"""Writes the game's generated content: the character, the level elements, the levels, the
worlds, the game and start-up scenes and the building texture (the skins, the screens and the
store come from tools/make-ui.py).

The files it writes are checked in; run it again after changing this script:

    tools/make-content.py            # writes into content/
    tools/make-content.py --check    # exits 1 when a file in content/ differs from what it makes

Levels are lists of "beats" (a row of pick-ups, a cutter, a fan over a gap, rails...) laid one
after another along +z; every beat leaves at least one lane free of danger.
"""

import argparse
import json
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

# Physics layers (content/physics/LayerCollisionMatrix.json names them).
L_DEFAULT, L_PLAYER, L_CUTTER, L_SKIRT, L_FAN, L_GROUND = 0, 3, 6, 7, 8, 9
L_GRIND, L_LIMB, L_BLOWUP, L_RAIL, L_PICKUP, L_HAZARD, L_GOAL = 10, 11, 12, 13, 14, 15, 16

SPEED = 9.0          # the player's running speed (units per second)
TRACK_WIDTH = 6.0
LANES = [-1.8, 0.0, 1.8]

files = {}


def put(path, data):
    files[path] = json.dumps(data, indent=1, ensure_ascii=False) + "\n"


def mat(name, color, shader="Lit", floats=None, textures=None, queue=None):
    m = {"shader": shader, "colors": {"_BaseColor": color}}
    if floats:
        m["floats"] = floats
    if textures:
        m["textures"] = textures
    if queue:
        m["renderQueue"] = queue
    put("materials/%s.material.json" % name, m)
    return {"asset": "materials/%s.material.json" % name}


# ---------------------------------------------------------------- object helpers

class Ids:
    def __init__(self):
        self.n = 0

    def __call__(self):
        self.n += 1
        return self.n


def tf(pos=None, rot=None, scale=None):
    t = {}
    if pos is not None:
        t["localPosition"] = [round(v, 4) for v in pos]
    if rot is not None:
        t["localRotation"] = {"euler": [round(v, 3) for v in rot]}
    if scale is not None:
        t["localScale"] = [round(v, 4) for v in scale]
    return t


def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, layer=None, oid=None,
        active=None):
    o = {"name": name}
    if oid is not None:
        o["id"] = oid
    if layer is not None:
        o["layer"] = layer
    if active is not None:
        o["active"] = active
    t = tf(pos, rot, scale)
    if t:
        o["transform"] = t
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def comp(type_, fields=None, cid=None, enabled=None):
    c = {"type": type_}
    if cid is not None:
        c["id"] = cid
    if enabled is not None:
        c["enabled"] = enabled
    if fields:
        c["fields"] = fields
    return c


def mesh(primitive, material, shadows=False):
    mats = material if isinstance(material, list) else [material]
    return [comp("MeshFilter", {"primitive": primitive}),
            comp("MeshRenderer", {"materials": mats, "castShadows": shadows})]


def box_collider(size, center=None, trigger=False):
    f = {"size": list(size)}
    if center:
        f["center"] = list(center)
    if trigger:
        f["isTrigger"] = True
    return comp("BoxCollider", f)


def ref(i):
    return {"ref": i}


def prefab(path):
    return {"asset": "prefabs/%s.prefab.json" % path}


def gradient(colors, alphas):
    return {"colorKeys": [{"color": c, "time": t} for c, t in colors],
            "alphaKeys": [{"alpha": a, "time": t} for a, t in alphas]}


def particles(material, color, rate=0, bursts=None, lifetime=(0.4, 0.8), speed=(2, 4),
              size=(0.1, 0.2), shape=0, radius=0.3, angle=25, gravity=0.0, loop=False,
              play=False, duration=1.0, maxp=80, space=1, rot=None, fade=True, grow=None,
              seed=0, shape_scale=None, enabled=None):
    main = {"duration": duration, "loop": loop, "playOnAwake": play,
            "startLifetime": {"min": lifetime[0], "max": lifetime[1]},
            "startSpeed": {"min": speed[0], "max": speed[1]},
            "startSize": {"min": size[0], "max": size[1]},
            "startColor": color, "gravityModifier": gravity, "simulationSpace": space,
            "maxParticles": maxp}
    if seed:
        main["randomSeed"] = seed
    shp = {"shapeType": shape, "radius": radius, "angle": angle}
    if rot:
        shp["rotation"] = list(rot)
    if shape_scale:
        shp["scale"] = list(shape_scale)
    em = {"rateOverTime": rate}
    if bursts:
        em["bursts"] = [{"time": 0, "count": b} for b in bursts]
    if enabled is not None:
        em["enabled"] = enabled
    f = {"main": main, "emission": em, "shape": shp}
    if fade:
        f["colorOverLifetime"] = {"enabled": True, "color": gradient(
            [("#FFFFFF", 0), ("#FFFFFF", 1)], [(1, 0), (1, 0.6), (0, 1)])}
    if grow is not None:
        f["sizeOverLifetime"] = {"enabled": True, "start": grow[0], "end": grow[1]}
    return [comp("ParticleSystem", f),
            comp("ParticleSystemRenderer", {"materials": [material], "castShadows": False})]


# ---------------------------------------------------------------- materials

M = {}


def materials():
    M["track"] = mat("Track", "#FBF4FF")
    M["trim"] = mat("TrackTrim", "#E6D8F2")
    M["lane"] = mat("TrackLane", "#F1E6FA")
    M["sides"] = mat("LevelSides", "#FFC2D8")
    M["bface"] = mat("BuildingFace", "#FFFFFF", textures={"_BaseMap": "textures/BuildingWindows.png"})
    M["bside"] = mat("BuildingSide", "#FFB3CC")
    M["bside2"] = mat("BuildingSideAlt", "#FFB3CC")
    M["btop"] = mat("BuildingTop", "#FFE3EE")
    M["fog"] = mat("Fog", "#FFE3F1", shader="Unlit")
    M["gem"] = mat("Gem", "#23E0D0", floats={"_OverrideFlash": 0})
    M["gemcore"] = mat("GemCore", "#9FFFF4", shader="Unlit")
    M["pickup"] = mat("PickupSkirt", "#FF5FA2")
    M["pickupedge"] = mat("PickupEdge", "#FFFFFF")
    M["danger"] = mat("Danger", "#F2283C")
    M["dangerdark"] = mat("DangerDark", "#7A1020")
    M["hot"] = mat("BurnPadHot", "#FF6A1A", floats={"_OverrideFlash": 0})
    M["off"] = mat("BurnPadOff", "#6E6A78")
    M["metal"] = mat("Metal", "#A9B2C3")
    M["metaldark"] = mat("MetalDark", "#5D6678")
    M["glow"] = mat("GlowLine", "#7DF9FF", shader="Unlit")
    M["rail"] = mat("Rail", "#C8D0DE")
    M["skin"] = mat("Skin", "#FFD9C2")
    M["hair"] = mat("Hair", "#5A3326")
    M["dress"] = mat("Dress", "#FFFFFF")
    M["shoe"] = mat("Shoe", "#FF4F8B")
    M["hat"] = mat("Hat", "#FFD23F")
    M["eye"] = mat("Eye", "#2B1B2E", shader="Unlit")
    M["blush"] = mat("Blush", "#FF9BB0", shader="Unlit")
    M["skirt"] = mat("Skirt", "#FF6FA8", floats={"_OverrideFlash": 0})
    M["skirtedge"] = mat("SkirtEdge", "#FFFFFF", floats={"_OverrideFlash": 0})
    M["finish"] = mat("FinishArch", "#FFFFFF")
    M["finishdark"] = mat("FinishDark", "#3B2A4A")
    M["platform"] = mat("HoopPlatform", "#FFF3B0", shader="Unlit")
    M["blowup"] = mat("BlowUpPad", "#FF8FD8", shader="Unlit")
    for i, c in enumerate(["#7FD4FF", "#7FE8B4", "#C7F27A", "#FFE066", "#FFB347", "#FF7F6B",
                           "#FF6FB5", "#C58BFF"]):
        M["hoop%d" % i] = mat("Hoop%d" % i, c, floats={"_OverrideFlash": 0})
    M["p_sparkle"] = mat("ParticleSparkle", "#FFFFFF", shader="Particle", queue=3000)
    M["p_gust"] = mat("ParticleGust", "#FFFFFF", shader="Particle", queue=3000)
    M["p_flame"] = mat("ParticleFlame", "#FFFFFF", shader="Particle", queue=3000)
    M["p_shard"] = mat("ParticleShard", "#FFFFFF", shader="Particle", queue=3000)
    M["p_spark"] = mat("ParticleSpark", "#FFFFFF", shader="Particle", queue=3000)
    M["p_confetti"] = mat("ParticleConfetti", "#FFFFFF", shader="Particle", queue=3000)
    put("materials/Sky.material.json",
        {"shader": "Sky", "colors": {"_SkyGradientTop": "#4FA8FF", "_SkyGradientBottom": "#FFE3F1"}})


# ---------------------------------------------------------------- the girl

def girl():
    i = Ids()
    ids = {k: i() for k in ["root", "torso", "armL", "armR", "legL", "legR", "skirt", "skirtvis",
                            "band", "rip0", "rip1", "sparkle", "grindL", "grindR", "sparksL",
                            "sparksR", "hat", "dressTop", "sphere"]}
    panels, faces, hems, rots = [], [], [], []
    n = 12
    for k in range(n):
        yaw = 360.0 * k / n
        pid, fid, hid = i(), i(), i()
        down = [-38, yaw, 0]
        up = [-80, yaw, 0]
        r = 0.2
        panels.append(obj("Panel %d" % k, pos=[math.sin(math.radians(yaw)) * r, 0,
                                              math.cos(math.radians(yaw)) * r],
                          rot=down, oid=pid, children=[
                              obj("Cloth", pos=[0, -0.21, 0], scale=[0.19, 0.42, 0.035], oid=fid,
                                  comps=mesh("Box", M["skirt"])),
                              obj("Hem", pos=[0, -0.43, 0], scale=[0.2, 0.04, 0.05], oid=hid,
                                  comps=mesh("Box", M["skirtedge"]))]))
        faces.append(ref(fid))
        hems.append(ref(hid))
        rots.append({"transform": ref(pid), "upRotation": {"euler": up},
                     "downRotation": {"euler": down}})

    def limb(name, oid, length, radius, material, extra=None, pos=None):
        kids = [obj(name + " Mesh", pos=[0, -length / 2, 0],
                    scale=[radius * 2, length / 2, radius * 2], comps=mesh("Capsule", material))]
        if extra:
            kids += extra
        return obj(name, oid=oid, pos=pos, comps=[
            comp("Rigidbody", {"isKinematic": True, "mass": 1}),
            comp("CapsuleCollider", {"radius": radius, "height": length,
                                     "center": [0, -length / 2, 0]}, enabled=False)],
            children=kids)

    head = [
        obj("Head", pos=[0, 0.72, 0], scale=[0.42, 0.42, 0.42], comps=mesh("Sphere", M["skin"])),
        obj("Hair", pos=[0, 0.78, -0.04], scale=[0.46, 0.42, 0.46], comps=mesh("Sphere", M["hair"])),
        obj("Bun", pos=[0, 0.98, -0.12], scale=[0.2, 0.2, 0.2], comps=mesh("Sphere", M["hair"])),
        obj("Eye L", pos=[-0.075, 0.73, 0.19], scale=[0.05, 0.07, 0.03], comps=mesh("Sphere", M["eye"])),
        obj("Eye R", pos=[0.075, 0.73, 0.19], scale=[0.05, 0.07, 0.03], comps=mesh("Sphere", M["eye"])),
        obj("Blush L", pos=[-0.12, 0.67, 0.17], scale=[0.06, 0.03, 0.02], comps=mesh("Sphere", M["blush"])),
        obj("Blush R", pos=[0.12, 0.67, 0.17], scale=[0.06, 0.03, 0.02], comps=mesh("Sphere", M["blush"])),
        obj("Hat", oid=ids["hat"], pos=[0.03, 0.96, 0.02], rot=[-12, 0, 10], scale=[0.46, 0.12, 0.46],
            comps=mesh("Cylinder", M["hat"])),
    ]
    torso = obj("Torso", oid=ids["torso"], pos=[0, 0.75, 0], comps=[
        comp("Rigidbody", {"isKinematic": True, "mass": 1}),
        comp("CapsuleCollider", {"radius": 0.17, "height": 0.8, "center": [0, 0.35, 0]},
             enabled=False),
        comp("BlobShadow", {"radius": 0.45, "opacity": 0.35, "offset": [0, -0.75, 0]})],
        children=[obj("Dress Top", oid=ids["dressTop"], pos=[0, 0.25, 0], scale=[0.32, 0.27, 0.24],
                      comps=mesh("Capsule", [M["dress"], M["dress"]]))] + head)
    arm_l = limb("Arm L", ids["armL"], 0.46, 0.055, M["skin"], pos=[-0.2, 1.22, 0])
    arm_r = limb("Arm R", ids["armR"], 0.46, 0.055, M["skin"], pos=[0.2, 1.22, 0])
    shoe = lambda: [obj("Shoe", pos=[0, -0.7, 0.04], scale=[0.13, 0.08, 0.2], comps=mesh("Sphere", M["shoe"]))]
    leg_l = limb("Leg L", ids["legL"], 0.7, 0.065, M["skin"], extra=shoe(), pos=[-0.09, 0.72, 0])
    leg_r = limb("Leg R", ids["legR"], 0.7, 0.065, M["skin"], extra=shoe(), pos=[0.09, 0.72, 0])

    rip = lambda oid, seed: obj("Rip", oid=oid, children=[], comps=particles(
        M["p_shard"], "#FF6FA8", bursts=[14], lifetime=(0.5, 0.9), speed=(2.5, 5), size=(0.08, 0.16),
        shape=4, radius=0.5, gravity=0.8, seed=seed, rot=[90, 0, 0]) + [])
    skirt = obj("Skirt", oid=ids["skirt"], pos=[0, 0.76, 0], layer=L_SKIRT, comps=[
        comp("SphereCollider", {"radius": 0.5, "isTrigger": True}, cid=100),
        comp("SkirtControl", {
            "allSkirtScalers": [{"transform": ref(ids["skirtvis"])}],
            "skirtRotationTransforms": rots,
            "perlinSpeed": 1.8, "rend": ref(ids["band"]), "sawCollider": {"ref": 100},
            "ripSystem": [ref(ids["rip0"]), ref(ids["rip1"])],
            "stiffness": 240, "damping": 0.22,
            "panelFaces": faces, "panelHems": hems})],
        children=[rip(ids["rip0"], 11), rip(ids["rip1"], 12)])
    skirt_visual = obj("Skirt Visual", oid=ids["skirtvis"], pos=[0, 0.76, 0], children=[
        obj("Waistband", oid=ids["band"], rot=[0, 0, 0], scale=[0.44, 0.3, 0.44],
            comps=mesh("Torus", [M["skirt"], M["skirt"], M["skirtedge"], M["skirt"]]))] + panels)
    sparkle = obj("Sparkle", oid=ids["sparkle"], pos=[0, 0.8, 0], comps=particles(
        M["p_sparkle"], "#FFF6C8", bursts=[18], lifetime=(0.35, 0.7), speed=(2, 4.5),
        size=(0.08, 0.18), shape=0, radius=0.6, seed=21, grow=(1.0, 0.0)) + [comp("SparkleSystemFindRenderer")])

    def grind(name, oid, sid, side, x):
        return obj(name, oid=oid, pos=[x, 0.35, 0.0], layer=L_GRIND, comps=[
            comp("CapsuleCollider", {"radius": 0.15, "height": 0.6, "direction": 0, "isTrigger": True}),
            comp("RailSliderControl", {"system": ref(sid), "side": side})],
            children=[obj("Sparks", oid=sid, comps=particles(
                M["p_spark"], "#FFE9A8", rate=60, lifetime=(0.15, 0.35), speed=(3, 6),
                size=(0.05, 0.1), shape=2, angle=35, rot=[-120, 0, 0], gravity=1.0, loop=True,
                seed=31 + side, enabled=False))])

    root = obj("Girl", oid=ids["root"], comps=[
        comp("Animator", {"controller": {"asset": "animators/Character.animator.json"}}),
        comp("CharacterPoseDriver", {"torso": ref(ids["torso"]), "armL": ref(ids["armL"]),
                                     "armR": ref(ids["armR"]), "legL": ref(ids["legL"]),
                                     "legR": ref(ids["legR"]), "skirtVisual": ref(ids["skirtvis"])}),
        comp("CharacterGraphicControl", {"rend": ref(ids["dressTop"]), "hatRenderer": ref(ids["hat"])}),
        comp("CharacterAnimatorCallback")],
        children=[torso, arm_l, arm_r, leg_l, leg_r, skirt_visual, skirt, sparkle,
                  grind("Grind L", ids["grindL"], ids["sparksL"], -1, -0.75),
                  grind("Grind R", ids["grindR"], ids["sparksR"], 1, 0.75)])
    put("prefabs/Girl.prefab.json", {"objects": [root]})


# ---------------------------------------------------------------- elements

def elements():
    put("prefabs/Gem.prefab.json", {"objects": [obj("Gem", pos=[0, 0.75, 0], layer=L_PICKUP, comps=[
        comp("SphereCollider", {"radius": 0.45, "isTrigger": True}), comp("CollectableGem")],
        children=[obj("Gem Bob", comps=[
            comp("ElementMotion", {"mode": 3, "axis": [0, 1, 0], "speed": 0.8, "amplitude": 0.12})], children=[
            obj("Gem Spin", comps=[comp("ElementMotion", {"mode": 0, "speed": 140})], children=[
            obj("Crown", pos=[0, 0.1, 0], scale=[0.42, 0.22, 0.42], comps=mesh("Cylinder", M["gem"])),
            obj("Point", pos=[0, -0.12, 0], rot=[180, 0, 0], scale=[0.42, 0.34, 0.42],
                comps=mesh("Cone", M["gem"]))])])])]})
    put("prefabs/SkirtPiece.prefab.json", {"objects": [obj("Skirt Piece", pos=[0, 0.55, 0], layer=L_PICKUP, comps=[
        comp("SphereCollider", {"radius": 0.55, "isTrigger": True}),
        comp("CollectableSkirt", {"value": 5, "renderer": ref(2)})],
        children=[obj("Piece Bob", comps=[
            comp("ElementMotion", {"mode": 3, "axis": [0, 1, 0], "speed": 0.7, "amplitude": 0.1})], children=[
            obj("Piece Spin", comps=[comp("ElementMotion", {"mode": 0, "speed": 90})], children=[
            obj("Bell", oid=2, scale=[0.95, 0.6, 0.95], comps=mesh("Cone", M["pickup"])),
            obj("Frill", pos=[0, -0.27, 0], scale=[1.0, 0.6, 1.0], comps=mesh("Torus", M["pickupedge"]))])])])]})
    # A saw that trims whatever part of the skirt reaches it.
    put("prefabs/Cutter.prefab.json", {"objects": [obj("Cutter", children=[
        obj("Base", pos=[0, 0.1, 0], scale=[0.5, 0.2, 1.6], comps=mesh("Box", M["dangerdark"], True)),
        obj("Blade", pos=[0, 0.85, 0], layer=L_CUTTER, comps=[
            box_collider([0.3, 1.5, 1.5], trigger=True),
            comp("ElementMotion", {"mode": 0, "axis": [1, 0, 0], "speed": 540})], children=[
            obj("Disc", rot=[0, 0, 90], scale=[1.45, 0.08, 1.45], comps=mesh("Cylinder", M["danger"], True)),
            obj("Teeth", rot=[0, 90, 0], scale=[1.6, 1.6, 0.8], comps=mesh("Torus", M["danger"])),
            obj("Hub", rot=[0, 0, 90], scale=[0.35, 0.14, 0.35], comps=mesh("Cylinder", M["metaldark"]))])])]})
    put("prefabs/BurnPad.prefab.json", {"objects": [obj("Burn Pad", layer=L_HAZARD, comps=[
        box_collider([1.7, 0.7, 1.7], center=[0, 0.35, 0], trigger=True),
        comp("BurnPad", {"allSystems": [ref(3)], "rend": ref(2), "offMaterial": M["off"]})], children=[
        obj("Plate", oid=2, pos=[0, 0.03, 0], scale=[1.7, 0.06, 1.7], comps=mesh("Box", M["hot"])),
        obj("Rim", pos=[0, 0.02, 0], scale=[1.85, 0.04, 1.85], comps=mesh("Box", M["dangerdark"])),
        obj("Flames", oid=3, pos=[0, 0.1, 0], comps=particles(
            M["p_flame"], "#FFB23A", rate=26, lifetime=(0.35, 0.7), speed=(1.2, 2.2), size=(0.25, 0.45),
            shape=3, shape_scale=[1.5, 0.05, 1.5], rot=[-90, 0, 0], angle=5, loop=True, play=True,
            seed=41, grow=(1.0, 0.2)))])]})
    put("prefabs/BreakCube.prefab.json", {"objects": [obj("Break Cube", pos=[0, 0.6, 0], layer=L_HAZARD, comps=[
        box_collider([1.2, 1.2, 1.2], trigger=True), comp("BreakCube", {"system": ref(2)})], children=[
        obj("Block", scale=[1.2, 1.2, 1.2], comps=mesh("Box", M["hot"], True)),
        obj("Band", scale=[1.24, 0.2, 1.24], comps=mesh("Box", M["dangerdark"])),
        obj("Shards", oid=2, comps=particles(
            M["p_shard"], "#FF7A2E", bursts=[26], lifetime=(0.6, 1.1), speed=(3, 7), size=(0.15, 0.3),
            shape=0, radius=0.5, gravity=1.2, seed=51))])]})
    # Swings forward and back in its lane; the bob cuts the skirt once.
    put("prefabs/Pendulum.prefab.json", {"objects": [obj("Pendulum", children=[
        obj("Post L", pos=[-1.0, 2.6, 0], scale=[0.14, 5.2, 0.14], comps=mesh("Box", M["metaldark"], True)),
        obj("Post R", pos=[1.0, 2.6, 0], scale=[0.14, 5.2, 0.14], comps=mesh("Box", M["metaldark"], True)),
        obj("Beam", pos=[0, 5.2, 0], scale=[2.2, 0.16, 0.16], comps=mesh("Box", M["metaldark"])),
        obj("Pivot", pos=[0, 5.2, 0], comps=[
            comp("ElementMotion", {"mode": 1, "axis": [1, 0, 0], "speed": 0.45, "amplitude": 38})], children=[
            obj("Arm", pos=[0, -2.1, 0], scale=[0.08, 4.2, 0.08], comps=mesh("Box", M["metal"])),
            obj("Bob", pos=[0, -4.3, 0], layer=L_HAZARD, comps=[
                comp("SphereCollider", {"radius": 0.6, "isTrigger": True}), comp("PendelumObject")] +
                mesh("Sphere", M["danger"], True))])])]})
    # Lifts a skirt that passes over it.
    put("prefabs/LiftFan.prefab.json", {"objects": [obj("Lift Fan", children=[
        obj("Housing", pos=[0, 0.08, 0], scale=[1.7, 0.16, 1.7], comps=mesh("Cylinder", M["metaldark"], True)),
        obj("Ring", pos=[0, 0.17, 0], scale=[1.7, 0.5, 1.7], comps=mesh("Torus", M["metal"])),
        obj("Blades", pos=[0, 0.2, 0], comps=[comp("ElementMotion", {"mode": 0, "axis": [0, 1, 0], "speed": 720})],
            children=[obj("Blade %d" % k, rot=[0, k * 60, 0], scale=[1.4, 0.03, 0.22], comps=mesh("Box", M["metal"]))
                      for k in range(3)]),
        obj("Glow", pos=[0, 0.17, 0], scale=[0.3, 0.04, 0.3], comps=mesh("Cylinder", M["glow"])),
        obj("Lift", pos=[0, 1.5, 0], layer=L_FAN, comps=[box_collider([1.7, 3.0, 1.7], trigger=True)]),
        obj("Gust", pos=[0, 0.25, 0], comps=particles(
            M["p_gust"], "#E8FBFF", rate=24, lifetime=(0.5, 0.8), speed=(4, 6), size=(0.08, 0.16),
            shape=4, radius=0.7, rot=[-90, 0, 0], loop=True, play=True, seed=61))])]})
    put("prefabs/BonusFan.prefab.json", {"objects": [obj("Bonus Fan", comps=[comp("FinishLineBonusFan")], children=[
        {"prefab": "prefabs/LiftFan.prefab.json", "name": "Fan"}])]})
    # A headwind: a player in front of it is braked and pushed back.
    put("prefabs/BlowFan.prefab.json", {"objects": [obj("Blow Fan", children=[
        obj("Stand", pos=[0, 0.6, 1.0], scale=[0.25, 1.2, 0.25], comps=mesh("Box", M["metaldark"], True)),
        obj("Cage", pos=[0, 1.35, 1.0], rot=[90, 0, 0], scale=[1.7, 0.5, 1.7], comps=mesh("Torus", M["metal"])),
        obj("Blades", pos=[0, 1.35, 0.95], comps=[comp("ElementMotion", {"mode": 0, "axis": [0, 0, 1], "speed": 600})],
            children=[obj("Blade %d" % k, rot=[0, 0, k * 60], scale=[1.4, 0.22, 0.03], comps=mesh("Box", M["metal"]))
                      for k in range(3)]),
        obj("Wind", pos=[0, 1.2, -1.5], layer=L_HAZARD, comps=[
            box_collider([1.7, 2.4, 5.0], trigger=True), comp("BlowFanControl")]),
        obj("Gust", pos=[0, 1.3, 0.7], comps=particles(
            M["p_gust"], "#E8FBFF", rate=30, lifetime=(0.4, 0.7), speed=(7, 9), size=(0.06, 0.12),
            shape=4, radius=0.7, rot=[0, 180, 0], loop=True, play=True, seed=71))])]})
    put("prefabs/BlowUp.prefab.json", {"objects": [obj("Blow Up", children=[
        obj("Pad", pos=[0, 0.02, 0], scale=[2.2, 0.03, 2.2], comps=mesh("Cylinder", M["blowup"])),
        obj("Zone", pos=[0, 1.0, 0], layer=L_BLOWUP, comps=[box_collider([2.2, 2.0, 2.2], trigger=True)]),
        obj("Puff", pos=[0, 0.1, 0], comps=particles(
            M["p_sparkle"], "#FFD6F2", rate=16, lifetime=(0.5, 0.9), speed=(1.5, 3), size=(0.1, 0.2),
            shape=4, radius=1.0, rot=[-90, 0, 0], loop=True, play=True, seed=81))])]})
    put("prefabs/CoinParticle.prefab.json", {"objects": [obj("Coin Particle", active=True, comps=particles(
        M["p_sparkle"], "#7DFFF0", bursts=[16], lifetime=(0.3, 0.6), speed=(2, 5), size=(0.08, 0.18),
        shape=0, radius=0.2, seed=91, grow=(1.0, 0.0)) + [
        comp("Animator", {"controller": {"asset": "animators/PooledEffect.animator.json"}}),
        comp("ResourceManagedParticleSystem"), comp("ResourceManagedAnimatedObject")])]})
    put("prefabs/UICoin.prefab.json", {"objects": [obj("UI Coin", comps=[
        comp("RectTransform", {"sizeDelta": [84, 84]}),
        comp("Image", {"sprite": {"asset": "ui/coin.sprite.json"}, "raycastTarget": False}),
        comp("Coin", {"startingScale": [1, 1, 1], "deactivateOnDestroy": True})])]})


# ---------------------------------------------------------------- levels

class Level:
    def __init__(self, name, kind):
        self.name, self.kind = name, kind
        self.objects = []
        self.z = 0.0
        self.track = []   # (z0, z1) solid stretches
        self.ids = Ids()

    def add(self, o):
        self.objects.append(o)

    def inst(self, path, pos, rot=None, scale=None, name=None, extra=None):
        o = {"prefab": "prefabs/%s.prefab.json" % path, "name": name or path,
             "transform": tf(pos, rot, scale)}
        if extra:
            o.update(extra)
        self.add(o)

    def solid(self, z0, z1):
        self.track.append((z0, z1))


def gem_row(lv, z, x, n=4, step=1.6, arc=0.0):
    for k in range(n):
        y = 0.75 + arc * math.sin(math.pi * (k + 0.5) / n)
        lv.inst("Gem", [x, y, z + k * step], name="Gem")
    return z + n * step


def beat_gems(lv, rng, lane=None):
    x = LANES[rng.randrange(3)] if lane is None else lane
    end = gem_row(lv, lv.z + 2, x, n=rng.choice([4, 5, 6]))
    lv.solid(lv.z, end + 2)
    lv.z = end + 2


def beat_pieces(lv, rng, count=None):
    n = count or rng.choice([2, 3])
    lanes = rng.sample(LANES, k=min(n, 3))
    for k, x in enumerate(lanes):
        lv.inst("SkirtPiece", [x, 0.55, lv.z + 3 + k * 3.5], name="Skirt Piece")
    lv.solid(lv.z, lv.z + 4 + n * 3.5)
    lv.z += 4 + n * 3.5


def beat_cutter(lv, rng, hard):
    # Saws at one or two lane edges; the free lane holds gems.
    free = rng.randrange(3)
    z = lv.z + 4
    for k, x in enumerate(LANES):
        if k == free:
            continue
        off = 0.0 if hard else (0.9 if x < LANES[free] else -0.9) * (1 if k != 1 else 0)
        lv.inst("Cutter", [x + off * 0.0, 0, z], name="Cutter")
    gem_row(lv, z - 2, LANES[free], n=3, step=1.4)
    lv.solid(lv.z, z + 5)
    lv.z = z + 5


def beat_burn(lv, rng, hard):
    z = lv.z + 3
    blocked = rng.sample(range(3), k=2 if hard else 1)
    for k in blocked:
        lv.inst("BurnPad", [LANES[k], 0, z], name="Burn Pad")
    free = [k for k in range(3) if k not in blocked]
    gem_row(lv, z - 1.5, LANES[rng.choice(free)], n=3, step=1.2)
    lv.solid(lv.z, z + 4)
    lv.z = z + 4


def beat_cubes(lv, rng, hard):
    z = lv.z + 3
    rows = 2 if hard else 1
    for r in range(rows):
        free = rng.randrange(3)
        for k in range(3):
            if k != free:
                lv.inst("BreakCube", [LANES[k], 0.6, z + r * 7], name="Break Cube")
        lv.inst("Gem", [LANES[free], 0.75, z + r * 7], name="Gem")
    lv.solid(lv.z, z + rows * 7 + 1)
    lv.z = z + rows * 7 + 1


def beat_pendulum(lv, rng, hard):
    z = lv.z + 5
    lanes = rng.sample(range(3), k=2 if hard else 1)
    for k in lanes:
        lv.inst("Pendulum", [LANES[k], 0, z], name="Pendulum",
                extra=None)
    free = [k for k in range(3) if k not in lanes]
    gem_row(lv, z - 2, LANES[rng.choice(free)], n=3, step=1.4)
    lv.solid(lv.z, z + 6)
    lv.z = z + 6


def beat_blowfan(lv, rng):
    z = lv.z + 6
    k = rng.randrange(3)
    lv.inst("BlowFan", [LANES[k], 0, z], name="Blow Fan")
    free = [j for j in range(3) if j != k]
    gem_row(lv, z - 4, LANES[rng.choice(free)], n=4, step=1.3)
    lv.solid(lv.z, z + 3)
    lv.z = z + 3


def beat_fan_gap(lv, rng, gap):
    # A lift fan in one lane, then a gap she can only float over.
    k = rng.randrange(3)
    zf = lv.z + 4
    lv.inst("LiftFan", [LANES[k], 0, zf], name="Lift Fan")
    lv.solid(lv.z, zf + 1.0)
    start = zf + 1.0
    end = start + gap
    for j in range(5):
        t = (j + 0.5) / 5
        lv.inst("Gem", [LANES[k], 1.6 + 2.2 * math.sin(math.pi * t), start + gap * t], name="Gem")
    lv.z = end
    lv.solid(end, end + 3)
    lv.z = end + 3


def beat_rails(lv, rng, length):
    # Two bars over a gap; the track comes back under their end.
    x = LANES[rng.randrange(3)] * 0.5
    z0 = lv.z + 6
    lv.solid(lv.z, z0 + 1)
    for side in (-0.75, 0.75):
        lv.add(obj("Rail", pos=[x + side, 0.12, z0 - 2 + length / 2], scale=[0.12, 0.12, length + 2],
                   layer=L_RAIL, comps=mesh("Box", M["rail"], True) + [box_collider([1, 1, 1])]))
        lv.add(obj("Rail Glow", pos=[x + side, 0.185, z0 - 2 + length / 2], scale=[0.05, 0.02, length + 2],
                   comps=mesh("Box", M["glow"])))
        for pz in range(0, int(length) + 1, 4):
            lv.add(obj("Rail Post", pos=[x + side, -1.5, z0 + pz], scale=[0.1, 3.0, 0.1],
                       comps=mesh("Box", M["metaldark"])))
    for j in range(int(length // 2)):
        lv.inst("Gem", [x, 0.95, z0 + 1 + j * 2.0], name="Gem")
    lv.solid(z0 + length - 3, z0 + length + 3)
    lv.z = z0 + length + 3


def beat_blowup(lv, rng):
    k = rng.randrange(3)
    lv.inst("BlowUp", [LANES[k], 0, lv.z + 3], name="Blow Up")
    gem_row(lv, lv.z + 2, LANES[k], n=3, step=1.2)
    lv.solid(lv.z, lv.z + 6)
    lv.z += 6


SEGMENTS = {  # which of the seven bars a digit lights: top, top-left, top-right, middle,
    # bottom-left, bottom-right, bottom
    "0": "1110111", "1": "0010010", "2": "1011101", "3": "1011011", "4": "0111010",
    "5": "1101011", "6": "1101111", "7": "1010010", "8": "1111111", "9": "1111011"}


def label(text, material, height=0.9):
    # A number drawn with bars, "x" first: readable from the camera without a font.
    w, t = height * 0.5, height * 0.13
    bars = []
    x = 0.0
    cross = height * 0.55
    for k, ang in enumerate((45, -45)):
        bars.append(obj("x%d" % k, pos=[x + cross / 2, -height * 0.2, 0], rot=[0, 0, ang],
                        scale=[t, cross * 1.2, t], comps=mesh("Box", material)))
    x += cross + t * 2
    for ch in text:
        on = SEGMENTS[ch]
        segs = [(0, w / 2, height / 2, w, t), (1, 0, height / 4, t, height / 2),
                (2, w, height / 4, t, height / 2), (3, w / 2, 0, w, t),
                (4, 0, -height / 4, t, height / 2), (5, w, -height / 4, t, height / 2),
                (6, w / 2, -height / 2, w, t)]
        for i, cx, cy, sx, sy in segs:
            if on[i] == "1":
                bars.append(obj("seg", pos=[x + cx, cy, 0], scale=[sx + t, sy + t * 0.2, t], comps=mesh("Box", material)))
        x += w + t * 3
    for b in bars:
        b["transform"]["localPosition"][0] = round(b["transform"]["localPosition"][0] - x / 2, 4)
    return bars


def finish(lv, hoops):
    z = lv.z + 2
    lv.solid(lv.z, z + 12)
    fin = lv.ids()
    fan = lv.ids()
    children = [
        obj("Arch L", pos=[-3.2, 1.6, 0], scale=[0.4, 3.2, 0.4], comps=mesh("Box", M["finish"], True)),
        obj("Arch R", pos=[3.2, 1.6, 0], scale=[0.4, 3.2, 0.4], comps=mesh("Box", M["finish"], True)),
        obj("Banner", pos=[0, 3.3, 0], scale=[6.8, 0.6, 0.25], comps=mesh("Box", M["finishdark"])),
    ]
    for k in range(12):
        children.append(obj("Check %d" % k, pos=[-3.0 + k * 0.5 + 0.25, 0.005, 0],
                            scale=[0.5, 0.01, 0.6], comps=mesh("Box", M["finishdark" if k % 2 else "finish"])))
    lv.add(obj("Finish Line", pos=[0, 0, z], oid=fin, layer=L_GOAL, comps=[
        box_collider([6, 3, 0.6], center=[0, 1.5, 0], trigger=True),
        comp("FinishLineControl", {"fanObject": ref(fan)})], children=children))
    fz = z + 2.5
    lv.add({"prefab": "prefabs/LiftFan.prefab.json", "name": "Finish Fan", "id": fan,
            "transform": tf([0, 0, fz], None, [1.6, 1, 1.6])})
    values = [1, 2, 3, 4, 5, 6, 8, 10][:hoops]
    for k, m in enumerate(values):
        y = 4.5 + k * 3.4
        hid = lv.ids()
        trig = lv.ids()
        solid = lv.ids()
        fill = lv.ids()
        anim = lv.ids()
        burst = lv.ids()
        lv.add(obj("Hoop x%d" % m, pos=[0, y, fz], oid=hid, layer=L_GOAL, comps=[
            comp("BoxCollider", {"size": [2.6, 0.5, 2.6], "isTrigger": True}, cid=trig),
            comp("BoxCollider", {"size": [2.6, 0.3, 2.6]}, cid=solid, enabled=False),
            comp("Animator", {"controller": {"asset": "animators/MultiplierHoop.animator.json"}}, cid=anim),
            comp("MultiplierHoopControl", {"multiplierValue": m, "triggerCollider": ref(trig),
                                           "collider": ref(solid), "platformFill": ref(fill),
                                           "anim": ref(anim), "allSystems": [ref(burst)]})],
            children=[
                obj("Ring", scale=[2.8, 0.9, 2.8], comps=mesh("Torus", M["hoop%d" % k], True)),
                obj("Label", pos=[0, 1.2, 0], children=label(str(m), M["hoop%d" % k])),
                obj("Fill", oid=fill, scale=[0.01, 1, 0.01], children=[
                    obj("Disc", scale=[2.4, 0.06, 2.4], comps=mesh("Cylinder", M["platform"]))]),
                obj("Confetti", oid=burst, comps=particles(
                    M["p_confetti"], "#FFFFFF", bursts=[40], lifetime=(0.8, 1.4), speed=(3, 7),
                    size=(0.1, 0.22), shape=1, radius=1.0, gravity=0.6, seed=100 + k))]))
        # the multiplier as pips on the tag: one small bar per step, readable from afar
    top = 4.5 + len(values) * 3.4 + 1.5
    lv.add(obj("Hoop Top", pos=[0, top, fz], layer=L_GOAL, comps=[
        box_collider([4, 1, 4], trigger=True), comp("PlayerKillTrigger")]))
    lv.z = z + 12


def build_track(lv):
    # Solid stretches merged, then drawn as raised boxes with trims.
    spans = sorted(lv.track)
    merged = []
    for a, b in spans:
        if merged and a <= merged[-1][1] + 0.01:
            merged[-1][1] = max(merged[-1][1], b)
        else:
            merged.append([a, b])
    for k, (a, b) in enumerate(merged):
        length = b - a
        c = (a + b) / 2
        lv.add(obj("Track %d" % k, pos=[0, -0.5, c], scale=[TRACK_WIDTH, 1, length], layer=L_GROUND,
                   comps=mesh("Box", M["track"]) + [box_collider([1, 1, 1])]))
        for side in (-1, 1):
            lv.add(obj("Trim", pos=[side * (TRACK_WIDTH / 2 + 0.1), -0.45, c], scale=[0.2, 1.1, length],
                       comps=mesh("Box", M["trim"])))
        for lx in (-0.9, 0.9):
            lv.add(obj("Lane", pos=[lx, 0.002, c], scale=[0.06, 0.004, length],
                       comps=mesh("Box", M["lane"])))
    return merged


def write_level(lv, extra_root=None):
    merged = build_track(lv)
    root = {"name": lv.name, "children": lv.objects}
    if extra_root:
        root["components"] = extra_root
    put("levels/%s.prefab.json" % lv.name, {"objects": [root]})
    return merged


def normal_level(index, rng):
    # Difficulty 0 (first levels) to 1 (the last ones).
    d = index / 24.0
    lv = Level("Level%02d" % (index + 1), "normal")
    lv.solid(-12, 0)
    beat_pieces(lv, rng, 3)
    beat_gems(lv, rng)
    pool = ["gems", "pieces", "burn", "cubes", "cutter"]
    if index >= 2:
        pool += ["fan_gap", "pendulum"]
    if index >= 4:
        pool += ["rails", "blowfan", "blowup"]
    # Every level shows the element it introduces.
    intro = {1: "burn", 2: "fan_gap", 3: "cubes", 4: "rails", 5: "pendulum", 6: "blowfan",
             7: "cutter", 8: "blowup"}.get(index)
    target = 165 + 80 * d  # units: about 18 to 27 s of running at 9 per second, before the finale
    n = 0
    while lv.z < target:
        kind = intro if (n == 1 and intro) else rng.choice(pool)
        hard = rng.random() < d
        if kind == "gems":
            beat_gems(lv, rng)
        elif kind == "pieces":
            beat_pieces(lv, rng)
        elif kind == "burn":
            beat_burn(lv, rng, hard)
        elif kind == "cubes":
            beat_cubes(lv, rng, hard)
        elif kind == "cutter":
            beat_cutter(lv, rng, hard)
        elif kind == "fan_gap":
            beat_fan_gap(lv, rng, 6 + 6 * d)
        elif kind == "pendulum":
            beat_pendulum(lv, rng, hard)
        elif kind == "rails":
            beat_rails(lv, rng, 10 + 8 * d)
        elif kind == "blowfan":
            beat_blowfan(lv, rng)
        elif kind == "blowup":
            beat_blowup(lv, rng)
        n += 1
        if n % 3 == 0:
            beat_pieces(lv, rng, 2)
    finish(lv, 8)
    return lv


def tutorial_level():
    rng = random.Random(7)
    lv = Level("Tutorial", "tutorial")
    lv.solid(-12, 0)
    beat_pieces(lv, rng, 3)
    beat_gems(lv, rng, 0.0)
    beat_pieces(lv, rng, 3)
    beat_gems(lv, rng, -1.8)
    beat_gems(lv, rng, 1.8)
    beat_burn(lv, rng, False)
    beat_pieces(lv, rng, 2)
    beat_gems(lv, rng, 0.0)
    beat_cubes(lv, rng, False)
    beat_pieces(lv, rng, 3)
    beat_gems(lv, rng)
    beat_gems(lv, rng)
    beat_pieces(lv, rng, 2)
    beat_gems(lv, rng)
    beat_gems(lv, rng)
    beat_pieces(lv, rng, 2)
    beat_gems(lv, rng)
    finish(lv, 8)
    return lv


def bonus_level(index, rng):
    lv = Level("Bonus%02d" % (index + 1), "bonus")
    lv.solid(-12, 0)
    beat_pieces(lv, rng, 3)
    start = lv.z
    length = 180 + index * 12
    # Gems hang in the air over the fan field.
    for k in range(int(length / 6)):
        z = start + 20 + k * 6
        if z > start + length - 10:
            break
        lv.inst("Gem", [LANES[(k * 7 + index) % 3], 0.75 + (0.9 if k % 5 == 4 else 0.0), z], name="Gem")
    zone = lv.ids()
    lv.add(obj("Bonus Zone", pos=[0, 0.0, start], oid=zone, comps=[
        comp("FinishLineBonusZone", {"fanObject": prefab("BonusFan"), "startZ": 12, "endZ": length - 20})]))
    lv.solid(start, start + length)
    lv.z = start + length
    beat_pieces(lv, rng, 3)
    finish(lv, 8)
    return lv


def special_level():
    rng = random.Random(99)
    lv = Level("SpecialLevel", "special")
    lv.solid(-12, 0)
    beat_pieces(lv, rng, 3)
    while lv.z < 230:
        beat_gems(lv, rng)
        beat_pieces(lv, rng, 2)
        beat_fan_gap(lv, rng, 7)
        beat_gems(lv, rng)
    finish(lv, 8)
    return lv


# ---------------------------------------------------------------- worlds

WORLDS = [
    # name, fog, sky top, sky bottom, sides, replace face, face, side, top
    ("CandyPink", "#FFD9EA", "#7CC4FF", "#FFE0F0", "#FF9CC6", False, "#FFFFFF", "#FFB0CF", "#FFE6F0"),
    ("Mint", "#D6FFF0", "#5FD8C8", "#E6FFF6", "#6FDDB4", True, "#E9FFF6", "#8FE6C6", "#D4FFF0"),
    ("Sunset", "#FFD9B8", "#FF7A59", "#FFD7A8", "#FF9F5A", False, "#FFFFFF", "#FFB07A", "#FFE1C4"),
    ("LavenderNight", "#B9A8E8", "#3B2D7A", "#C2AEF0", "#8B73D6", True, "#CDBEFF", "#9A84E6", "#E3DAFF"),
    ("SkyBlue", "#D8F0FF", "#3D9BFF", "#DDF2FF", "#7CC0FF", False, "#FFFFFF", "#9FD0FF", "#E2F3FF"),
    ("Lemon", "#FFF6C8", "#FFC93D", "#FFF8D6", "#F5D94A", True, "#FFF6C2", "#F7DE6A", "#FFFBE0"),
    ("Coral", "#FFD6CF", "#FF6F7D", "#FFDCD4", "#FF8A7A", False, "#FFFFFF", "#FF9E90", "#FFE4DD"),
]
BONUS_WORLD = ("BonusGold", "#FFF0C2", "#FFB000", "#FFF3CF", "#FFCB45", True, "#FFF2C0", "#FFD76A", "#FFF7DA")
SPECIAL_WORLD = ("SpecialAqua", "#CFF7FF", "#2E6BFF", "#D9FBFF", "#38C9E8", True, "#D6F7FF", "#5FD3EE", "#E6FCFF")


def world(w):
    name, fog, top, bottom, sides, replace, face, side, roof = w
    put("worlds/%s.asset.json" % name, {"type": "WorldColors", "fields": {
        "fogColor": fog, "skyColorTop": top, "skyColorBottom": bottom, "levelSidesColor": sides,
        "replaceBuildingFace": replace, "buildingFaceColor": face, "buildingSideColor": side,
        "buildingTopColor": roof,
        # The badge of the start screen's strip, drawn by billow-ui-art from these colours.
        "displayNextLevelSprite": {"asset": "ui/world_%s.sprite.json" % name}}})
    return {"asset": "worlds/%s.asset.json" % name}


# ---------------------------------------------------------------- scenes

def buildings(rng):
    objs = []
    for side in (-1, 1):
        z = -30.0
        while z < 520:
            w = rng.uniform(6, 10)
            d = rng.uniform(12, 20)
            h = rng.uniform(6, 22)
            x = side * (11 + rng.uniform(0, 4) + w / 2)
            c = z + d / 2
            alt = rng.random() < 0.4
            objs.append(obj("Building", pos=[x, -4 + h / 2, c], children=[
                obj("Block", scale=[w, h, d], comps=mesh("Box", M["bside2" if alt else "bside"])),
                obj("Face", pos=[-side * (w / 2 + 0.02), 0, 0], rot=[0, 90, 0], scale=[d * 0.92, h * 0.94, 0.04],
                    comps=mesh("Box", M["bface"])),
                obj("Roof", pos=[0, h / 2 + 0.15, 0], scale=[w + 0.4, 0.3, d + 0.4], comps=mesh("Box", M["btop"]))]))
            z += d + rng.uniform(2, 6)
    return objs


def scenes(worlds_, bonus_world, special_world, levels, bonus, tutorial, special):
    rng = random.Random(3)
    i = Ids()
    gm, player, rb, spawner, cam, vcam, tracker, fog, store = (i() for _ in range(9))
    sample = [
        obj("Render Settings", comps=[comp("SceneRenderSettings", {
            "fog": True, "fogColor": "#FFE3F1", "fogStartDistance": 35, "fogEndDistance": 120,
            "ambientLight": "#8A7F99", "skybox": {"asset": "materials/Sky.material.json"}})]),
        obj("Game Manager", oid=gm, comps=[comp("GameManager", {
            "allWorldColors": worlds_, "tutorialLevelObject": tutorial, "allLevels": levels,
            "allBonusLevels": bonus, "fogRenderer": ref(fog), "levelSidesMaterial": M["sides"],
            "buildingFaceMaterial": M["bface"], "buildingTopMaterial": M["btop"],
            "buildingSideMaterials": [M["bside"], M["bside2"]],
            "basicBuildingWindows": {"asset": "textures/BuildingWindows.png"},
            "specialLevel": special, "specialLevelWorldColor": special_world,
            "storeDisplayObject": ref(store),
            "bonusLevelWorldColor": bonus_world})]),
        # The skin catalogue with its present, and the store's display: tools/make-ui.py.
        {"prefab": "prefabs/SkinManager.prefab.json", "name": "Skin Manager"},
        {"prefab": "prefabs/StoreDisplay.prefab.json", "name": "Store Display", "id": store,
         "transform": tf([0, 0, -40])},
        obj("Currency Manager", comps=[comp("CurrencyManager")]),
        obj("Resource Manager", comps=[comp("ResourceManager", {"pools": [
            {"tag": "UICoin", "prefab": prefab("UICoin"), "size": 24},
            {"tag": "CoinParticle", "prefab": prefab("CoinParticle"), "size": 8}]})]),
        obj("Directional Light", rot=[48, -28, 0], comps=[comp("Light", {"color": "#FFF4E8", "intensity": 1.05})]),
        obj("Main Camera", pos=[0, 6.2, -9], rot=[24, 0, 0], comps=[
            comp("Camera", {"fieldOfView": 60, "farClipPlane": 700}, cid=cam + 100),
            comp("CameraBrain", {"blendTime": 0.4}),
            comp("CameraControl", {"cam": {"ref": cam + 100}, "inGameCamera": ref(vcam),
                                   "finaleOffset": [0, -1.5, -11.5], "finalePitch": -6})], oid=cam,
            ),
        obj("Camera Rig", oid=vcam, comps=[comp("VirtualCamera", {
            "follow": ref(tracker), "followOffset": [0, 6.2, -9.0], "damping": [0.25, 0.35, 0.05],
            "fieldOfView": 60, "priority": 10})], rot=[24, 0, 0]),
        obj("Player Tracker", oid=tracker, comps=[comp("PlayerTracker")]),
        obj("Player", oid=player, layer=L_PLAYER, comps=[
            comp("Rigidbody", {"mass": 1, "freezeRotation": True, "interpolation": 1}, cid=rb),
            comp("CapsuleCollider", {"radius": 0.3, "height": 1.6, "center": [0, 0.8, 0]}),
            comp("PlayerControl", {"velocityForward": SPEED, "runwayWidth": 5.0, "rigidbody": {"ref": rb},
                                   "spawner": ref(spawner)})], children=[
            obj("Graphics", oid=spawner, comps=[comp("CharacterGraphicSpawner", {
                "defaultPlayerModel": prefab("Girl"), "layerSet": L_PLAYER})])]),
        obj("Fog Wall", oid=fog, pos=[0, -40, 620], scale=[3000, 80, 1], comps=mesh("Quad", M["fog"])),
        obj("Sides", pos=[0, -4, 240], scale=[80, 1, 600], comps=mesh("Plane", M["sides"])),
        obj("Death Zone", pos=[0, -2.6, 240], comps=[box_collider([60, 1, 700], trigger=True),
                                                     comp("PlayerKillTrigger")], layer=L_GOAL),
        obj("Buildings", children=buildings(rng)),
    ]
    # Plane primitive is 10 x 10: scale down accordingly.
    for o in sample:
        if o["name"] == "Sides":
            o["transform"]["localScale"] = [8, 1, 60]
    put("scenes/SampleScene.scene.json", {"objects": sample})

    put("scenes/Startup.scene.json", {"objects": [
        obj("Scene Loader", comps=[comp("SceneLoadManager", {"singleLoadSceneObjects": [prefab("ADManager"), prefab("SDKIntegration")]})]),
        obj("Loading Screen", comps=[comp("LoadScreenControl")]),
    ]})
    put("prefabs/ADManager.prefab.json", {"objects": [obj("AD Manager", comps=[comp("ADManager")])]})


def layer_matrix():
    names = {0: "Default", 1: "TransparentFX", 2: "Ignore Raycast", 3: "Player", 4: "Water", 5: "UI",
             6: "Obstacle", 7: "Skirt", 8: "Fan", 9: "Ground", 10: "Grind", 11: "Limb", 12: "BlowUp",
             13: "Rail", 14: "Pickup", 15: "Hazard", 16: "Goal"}
    touches = {
        L_SKIRT: {L_CUTTER, L_FAN, L_BLOWUP, L_PICKUP},
        L_PLAYER: {L_GROUND, L_HAZARD, L_GOAL, L_DEFAULT},
        L_GRIND: {L_RAIL},
        L_LIMB: {L_GROUND, L_DEFAULT},
        L_CUTTER: {L_SKIRT}, L_FAN: {L_SKIRT}, L_BLOWUP: {L_SKIRT}, L_PICKUP: {L_SKIRT},
        L_GROUND: {L_PLAYER, L_LIMB, L_DEFAULT}, L_RAIL: {L_GRIND},
        L_HAZARD: {L_PLAYER}, L_GOAL: {L_PLAYER},
    }
    ignore = []
    used = sorted(touches)
    for a in used:
        for b in range(32):
            if b < a and b in touches:
                continue
            if b not in touches[a] and not (b in touches and a in touches[b]):
                if b in names or b > 16:
                    ignore.append([a, b])
    put("physics/LayerCollisionMatrix.json",
        {"layers": {str(k): v for k, v in names.items()}, "ignoreCollisions": ignore})


def windows_png():
    # Window rows on a pale wall: 64 x 128, drawn without any image library.
    w, h = 64, 128
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            wx, wy = x % 16, y % 20
            window = 3 <= wx <= 12 and 4 <= wy <= 15
            frame = window and (wx in (3, 12) or wy in (4, 15))
            if frame:
                c = (235, 235, 245)
            elif window:
                shine = (wx + wy) % 11 < 2
                c = (150, 200, 240) if not shine else (220, 240, 255)
            else:
                c = (250, 246, 252)
            row += bytes(c) + b"\xff"
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    return png


def write_files(texts, binary, check):
    """Writes the generated files (texts and bytes, by path under content/) that differ from
    what is there; with `check`, writes nothing and names them instead. The exit status."""
    differ = []
    for path, text in list(texts.items()) + list(binary.items()):
        full = os.path.join(ROOT, path)
        data = text.encode() if isinstance(text, str) else text
        old = open(full, "rb").read() if os.path.exists(full) else None
        if old != data:
            differ.append(path)
            if not check:
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "wb") as f:
                    f.write(data)
    if check:
        for p in differ:
            print("differs: content/" + p)
        return 1 if differ else 0
    print("wrote %d files (%d changed)" % (len(texts) + len(binary), len(differ)))
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    materials()
    girl()
    elements()
    rng = random.Random(2024)
    levels = []
    for k in range(24):
        lv = normal_level(k, rng)
        write_level(lv)
        levels.append({"level": "levels/%s.prefab.json" % lv.name})
    bonus = []
    for k in range(6):
        lv = bonus_level(k, rng)
        write_level(lv)
        bonus.append({"level": "levels/%s.prefab.json" % lv.name})
    write_level(tutorial_level())
    write_level(special_level())
    worlds_ = [world(w) for w in WORLDS]
    scenes(worlds_, world(BONUS_WORLD), world(SPECIAL_WORLD), levels, bonus,
           {"level": "levels/Tutorial.prefab.json"}, {"level": "levels/SpecialLevel.prefab.json"})
    layer_matrix()
    binary = {"textures/BuildingWindows.png": windows_png()}
    return write_files(files, binary, args.check)


if __name__ == "__main__":
    sys.exit(main())
