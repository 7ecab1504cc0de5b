#!/usr/bin/env python3
"""Writes the content of the screens and the store: the user-interface scene with every screen,
the templates the screens copy (strip slots, store tiles, sub-pages, dots), the screens'
animators, the skin catalogue with its textures, the store's 3D display and the 3D present.

The files it writes are checked in; run it again after changing this script, then redraw the
icons and thumbnails (they are made from these files):

    tools/make-ui.py && build/ci/bin/billow-ui-art
    tools/make-ui.py --check      # exits 1 when a file in content/ differs from what it makes

Layout is made at the reference size 1080 x 1920 (positions in canvas units from the centre of
the parent, y up) and must read at 540 x 960: titles >= 90, body text >= 48, buttons >= 160
tall.
"""

import argparse
import json
import math
import os
import runpy
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
files = {}
binary = {}

# The object helpers of the game's content maker (objects, components, meshes, particles).
mc = runpy.run_path(os.path.join(HERE, "make-content.py"))
comp, ref, obj, mesh, particles = mc["comp"], mc["ref"], mc["obj"], mc["mesh"], mc["particles"]


def put(path, data):
    files[path] = json.dumps(data, indent=1, ensure_ascii=False) + "\n"


# ---------------------------------------------------------------- palette and type

INK = "#3A2950"
PAPER = "#FFFBF6"
ACCENT = "#FF6BA3"
POSITIVE = "#4CCB74"
GOLD = "#FFCC40"
VIDEO = "#8E6BFF"
MUTED = "#B3A8C7"
WHITE = "#FFFFFF"
SHADOW = "#26143A59"

BOLD = {"asset": "fonts/DejaVuSans-Bold.ttf"}
TITLE, BODY = 104, 56


def sprite(name):
    return {"asset": "ui/%s.sprite.json" % name}


def shade(hex_colour, k):
    """Darker (k < 1) or lighter (k > 1) with the same alpha."""
    h = hex_colour.lstrip("#")
    r, g, b = (int(h[i:i + 2], 16) for i in (0, 2, 4))
    a = h[6:8] if len(h) == 8 else ""
    if k <= 1:
        r, g, b = (int(v * k) for v in (r, g, b))
    else:
        t = k - 1
        r, g, b = (int(v + (255 - v) * t) for v in (r, g, b))
    return "#%02X%02X%02X%s" % (r, g, b, a)


# ---------------------------------------------------------------- object helpers

class Ids:
    def __init__(self, start=1):
        self.n = start - 1

    def __call__(self):
        self.n += 1
        return self.n


ids = Ids()           # objects of the file being made
cids = Ids(100001)   # its components that something refers to


def rt(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=False):
    f = {"pivot": list(pivot), "anchoredPosition": [round(pos[0], 2), round(pos[1], 2)]}
    if stretch:
        f.update({"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]})
    else:
        f.update({"anchorMin": list(anchor), "anchorMax": list(anchor),
                  "sizeDelta": [round(size[0], 2), round(size[1], 2)]})
    return comp("RectTransform", f)


def node(name, rect, comps=None, children=None, oid=None, active=None, scale=None):
    o = {"name": name}
    if oid is not None:
        o["id"] = oid
    if active is not None:
        o["active"] = active
    if scale is not None:
        o["transform"] = {"localScale": list(scale)}
    o["components"] = [rect] + (comps or [])
    if children:
        o["children"] = children
    return o


def image(colour, spr=None, sliced=False, raycast=False, cid=None, filled=False, fill=1.0,
          aspect=False):
    f = {"color": colour, "raycastTarget": raycast}
    if spr:
        f["sprite"] = sprite(spr) if isinstance(spr, str) else spr
    if sliced:
        f["type"] = 1
    if filled:
        f.update({"type": 3, "fillMethod": 0, "fillOrigin": 0, "fillAmount": fill})
    if aspect:
        f["preserveAspect"] = True
    return comp("Image", f, cid)


def text(s, size, colour=WHITE, align=4, bold=True, cid=None, wrap=True):
    f = {"text": s, "fontSize": size, "color": colour, "alignment": align, "raycastTarget": False,
         "enableWordWrapping": wrap}
    if bold:
        f["font"] = BOLD
    return comp("Text", f, cid)


def call(target, method, argument=""):
    c = {"target": ref(target), "method": method}
    if argument:
        c["argument"] = argument
    return c


def label(name, pos, size, s, font_size, colour=WHITE, align=4, shadow=True, oid=None,
          anchor=(0.5, 0.5), bold=True):
    """A text with a soft drop shadow (reads on any world colour); the shadow is a separate
    object behind it, so only static texts get one."""
    out = []
    if shadow:
        out.append(node(name + " Shadow", rt((pos[0], pos[1] - 6), size, anchor),
                        [text(s, font_size, SHADOW, align, bold)]))
    out.append(node(name, rt(pos, size, anchor), [text(s, font_size, colour, align, bold)], oid=oid))
    return out


def panel(name, pos, size, face, anchor=(0.5, 0.5), edge=14, children=None, oid=None,
          raycast=False, spr="panel"):
    """A chunky rounded panel: a darker bottom edge under the face."""
    return [node(name + " Edge", rt((pos[0], pos[1] - edge), size, anchor),
                 [image(shade(face, 0.74), spr, True)]),
            node(name, rt(pos, size, anchor), [image(face, spr, True, raycast)], children, oid=oid)]


def button(name, pos, size, caption, face, target, method, argument="", icon=None,
           anchor=(0.5, 0.5), oid=None, face_oid=None, caption_oid=None, font_size=64,
           caption_colour=WHITE, spr="panel", rewarded=None):
    """A button: its edge and face squash together when pressed (the squash sits on the
    holder); the face is the control and the click target. With `rewarded` (a placement name)
    it is a rewarded-video button: the holder carries the video button, the press asks it for
    a video, and `target`.`method` is what a paid video calls."""
    holder = oid or ids()
    face_id = face_oid or ids()
    btn_id, img_id = cids(), cids()
    click = call(target, method, argument)
    holder_comps = [comp("ButtonSquash", {"button": {"ref": btn_id}})]
    kids = []
    if rewarded:
        anim, group, wait = cids(), cids(), ids()
        click = call(holder, "OnButtonClicked")
        holder_comps = [
            comp("CanvasGroup", {}, cid=group),
            comp("Animator", {"controller": {"asset": "animators/RewardedButton.animator.json"},
                              "updateMode": 1}, cid=anim),
            comp("RewardedADButton", {"anim": {"ref": anim}, "ADLocation": rewarded,
                                      "OnADViewCompleted": [call(target, method, argument)]}),
            comp("RewardedButtonLook", {"group": {"ref": group}, "spinner": ref(wait)})]
        kids.append(node("Wait", rt((size[0] / 2 - 44, size[1] / 2 - 44), (56, 56)),
                         [image(WHITE, "ring")], oid=wait, active=False))
    text_x = 0
    if icon:
        icon_size = min(size[1] * 0.62, 120)
        text_x = icon_size * 0.55 if caption else 0
        kids.append(node("Icon", rt((-size[0] / 2 + icon_size * 0.5 + 34 if caption else 0, 0),
                                    (icon_size, icon_size)),
                         [image(WHITE, icon, aspect=True)]))
    if caption:
        kids.append(node("Caption", rt((text_x, 4), (size[0] - 40 - text_x * 2, size[1])),
                         [text(caption, font_size, caption_colour)], oid=caption_oid))
    return node(name, rt(pos, size, anchor), holder_comps, [
        node("Edge", rt((0, -16), size), [image(shade(face, 0.7), spr, True)]),
        node("Face", rt((0, 0), size), [
            image(face, spr, True, True, cid=img_id),
            comp("Button", {"targetGraphic": {"ref": img_id}, "onClick": [click]}, cid=btn_id)],
             kids, oid=face_id)], oid=holder)


def screen(name, oid, screen_comp, sorting, content_children, dim=None, style=0, animator=None,
           extra=None, active=False):
    """A screen: its own canvas, faded and moved by the screen animator; `content_children`
    go under the moving content, a dim (if any) stays full-screen behind it."""
    group, anim, content = cids(), cids(), ids()
    kids = []
    if dim:
        kids.append(node("Dim", rt(stretch=True), [image(dim, raycast=True)]))
    kids.append(node("Content", rt(stretch=True), None, content_children, oid=content))
    comps = [comp("Canvas", {"sortingOrder": sorting}),
             comp("CanvasGroup", {}, cid=group),
             comp("Animator", {"controller": {"asset": animator or "animators/ScreenPanel.animator.json"},
                               "updateMode": 1}, cid=anim),
             comp("ScreenAnimator", {"content": ref(content), "group": {"ref": group},
                                     "style": style})]
    fields = dict(screen_comp[1])
    fields["anim"] = {"ref": anim}
    comps.append(comp(screen_comp[0], fields))
    o = node(name, rt(stretch=True), comps + (extra or []), kids, oid=oid, active=active)
    return o


# ---------------------------------------------------------------- animators

def animators():
    def controller(params, entrance_event):
        ent = {"name": "Entrance", "length": 0.45}
        if entrance_event:
            ent["events"] = [{"time": 0.45, "function": "OnEntranceAnimationCompleted"}]
        return {
            "parameters": params,
            "layers": [{
                "name": "Base", "defaultState": "Hidden",
                "states": [
                    {"name": "Hidden", "length": 0},
                    ent,
                    {"name": "Shown", "length": 1, "loop": True},
                    {"name": "Exit", "length": 0.25,
                     "events": [{"time": 0.25, "function": "OnExitAnimationCompleted"}]}],
                "transitions": [
                    {"from": "Hidden", "to": "Entrance", "conditions": [{"parameter": "Active", "mode": "If"}]},
                    {"from": "Entrance", "to": "Shown", "hasExitTime": True, "exitTime": 1},
                    {"from": "Entrance", "to": "Exit", "conditions": [{"parameter": "Active", "mode": "IfNot"}]},
                    {"from": "Shown", "to": "Exit", "conditions": [{"parameter": "Active", "mode": "IfNot"}]},
                    {"from": "Exit", "to": "Entrance", "conditions": [{"parameter": "Active", "mode": "If"}]}]}]}
    active = {"name": "Active", "type": "Bool", "default": False}
    put("animators/ScreenPanel.animator.json", controller([active], True))
    flag = lambda n: {"name": n, "type": "Bool", "default": False}
    put("animators/RewardedButton.animator.json", {
        "parameters": [flag("Active"), flag("NoThanks"), flag("Ready"), flag("Pressed")],
        "layers": [{"name": "Base", "defaultState": "Idle",
                    "states": [{"name": "Idle", "length": 1, "loop": True}], "transitions": []}]})
    put("animators/PresentScreen.animator.json",
        controller([active, {"name": "Open", "type": "Bool", "default": False}], True))
    put("animators/Present.animator.json", {
        "parameters": [active, {"name": "Open", "type": "Trigger"}],
        "layers": [{
            "name": "Base", "defaultState": "Hidden",
            "states": [
                {"name": "Hidden", "length": 0},
                {"name": "Shown", "length": 1.2, "loop": True},
                {"name": "Opening", "length": 1},
                {"name": "Opened", "length": 1, "loop": True},
                {"name": "Closing", "length": 0.4,
                 "events": [{"time": 0.4, "function": "OnCloseAnimationCompleted"}]}],
            "transitions": [
                {"from": "Hidden", "to": "Shown", "conditions": [{"parameter": "Active", "mode": "If"}]},
                {"from": "Shown", "to": "Opening", "conditions": [{"parameter": "Open", "mode": "If"}]},
                {"from": "Opening", "to": "Opened", "hasExitTime": True, "exitTime": 1},
                {"from": "Shown", "to": "Closing", "conditions": [{"parameter": "Active", "mode": "IfNot"}]},
                {"from": "Opened", "to": "Closing", "conditions": [{"parameter": "Active", "mode": "IfNot"}]},
                {"from": "Closing", "to": "Hidden", "hasExitTime": True, "exitTime": 1},
                {"from": "Closing", "to": "Shown", "conditions": [{"parameter": "Active", "mode": "If"}]}]}]})


# ---------------------------------------------------------------- images made here

def png(width, height, pixel):
    """A PNG from pixel(x, y) -> (r, g, b, a) bytes, without an image library."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row += bytes(pixel(x, y))
        rows.append(bytes(row))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def pattern(kind, a, b, size=64):
    """A tileable 64 x 64 pattern in two colours (a the ground, b the figure)."""
    ca, cb = rgb(a), rgb(b)

    def px(x, y):
        on = False
        if kind == "plain":
            on = False
        elif kind == "stripes":
            on = (y // 8) % 2 == 1
        elif kind == "diagonal":
            on = ((x + y) // 8) % 2 == 1
        elif kind == "dots":
            cx, cy = (x % 16) - 8, (y % 16) - 8
            on = cx * cx + cy * cy < 16
        elif kind == "checks":
            on = ((x // 8) + (y // 8)) % 2 == 1
        elif kind == "gingham":
            on = (x // 8) % 2 == 1 or (y // 8) % 2 == 1
        elif kind == "stars":
            cx, cy = (x % 32) - 16, (y % 32) - 16
            ang = math.atan2(cy, cx)
            r = math.hypot(cx, cy)
            on = r < 5 + 3.5 * math.cos(5 * ang)
            if (x // 32 + y // 32) % 2 == 1:
                cx2, cy2 = (x % 32) - 6, (y % 32) - 24
                on = on or cx2 * cx2 + cy2 * cy2 < 3
        elif kind == "hearts":
            cx, cy = ((x % 16) - 8) / 5.0, (8 - (y % 16)) / 5.0
            on = (cx * cx + cy * cy - 1) ** 3 - cx * cx * cy ** 3 < 0
        elif kind == "flowers":
            cx, cy = (x % 21) - 10, (y % 21) - 10
            ang = math.atan2(cy, cx)
            r = math.hypot(cx, cy)
            on = r < 4 + 3 * abs(math.cos(2.5 * ang))
        elif kind == "zigzag":
            on = abs(((x % 16) - 8)) + (y % 16) // 2 in range(6, 9)
        elif kind == "rainbow":
            bands = ["#FF6B6B", "#FFA94D", "#FFE066", "#69DB7C", "#4DABF7", "#9775FA"]
            return rgb(bands[(y // 11) % len(bands)]) + (255,)
        return (cb if on else ca) + (255,)
    return png(size, size, px)


# ---------------------------------------------------------------- the catalogue

# Skirt colours: tag, colour, edge colour, rarity (0 Cool, 1 Spicy), purchase type (0 owned at
# the start, 1 coins, 2 video), pattern (white ground, tinted by the colour) or None.
SKIRTS = [
    ("Pink", "#FF6FA8", "#FFFFFF", 0, 0, None),
    ("Mint", "#4FE0B0", "#FFFFFF", 0, 1, None),
    ("Sky", "#5AB8FF", "#FFF6A8", 0, 1, None),
    ("Lilac", "#B88CFF", "#FFE0F5", 0, 1, None),
    ("Peach", "#FFA47A", "#FFFFFF", 0, 1, "dots"),
    ("Lime", "#A8E05A", "#FFFFFF", 0, 1, "stripes"),
    ("Coral", "#FF7A7A", "#FFF0E0", 0, 1, "checks"),
    ("Aqua", "#3FD6E0", "#FFFFFF", 0, 1, "zigzag"),
    ("Butter", "#FFE066", "#FF9FC2", 0, 1, "hearts"),
    ("Gold", "#FFC83D", "#FF7A59", 1, 2, None),
    ("Galaxy", "#5B4BD6", "#7DF9FF", 1, 2, "stars"),
    ("Ruby", "#E0284F", "#FFD1DC", 1, 2, "diagonal"),
    ("Midnight", "#2C3A8C", "#FFE066", 1, 2, "stars"),
    ("Rainbow", "#FFFFFF", "#FFFFFF", 1, 2, "rainbow"),
    ("Neon", "#39E67F", "#F5FF7A", 1, 2, "zigzag"),
    ("RoseGold", "#F2A7A0", "#FFE9C9", 1, 2, "checks"),
]

# Skirts a design always wears; not offered on their own.
FIXED_SKIRTS = [
    ("BridalWhite", "#FFFFFF", "#FFD6E6", "flowers"),
    ("Starlight", "#4338CA", "#FDE68A", "stars"),
    ("CandyStripe", "#FF8FB8", "#FFFFFF", "stripes"),
]

# Character designs: tag, rarity, purchase type, hat, dress pattern (kind, ground, figure),
# model (None or the name of an extra model), fixed skirt (None or a FIXED_SKIRTS tag).
DESIGNS = [
    ("Classic", 0, 0, False, ("plain", "#FFFFFF", "#FFFFFF"), None, None),
    ("SunHat", 0, 1, True, ("gingham", "#FFF3B0", "#FFD23F"), None, None),
    ("Sailor", 0, 1, True, ("stripes", "#FFFFFF", "#2B4C9B"), None, None),
    ("Polka", 0, 1, False, ("dots", "#FF5A6E", "#FFFFFF"), None, None),
    ("Denim", 0, 1, False, ("diagonal", "#4A78C2", "#3D66A8"), None, None),
    ("Flower", 0, 1, False, ("flowers", "#B8F2C8", "#FF7FB0"), None, None),
    ("Sporty", 0, 1, False, ("stripes", "#FF8A3D", "#FFFFFF"), None, None),
    ("Candy", 0, 1, False, ("checks", "#FFC2DC", "#B8F2E6"), None, None),
    ("Star", 1, 2, True, ("stars", "#6D4BD6", "#FFE066"), None, None),
    ("Fairy", 1, 2, False, ("flowers", "#E9D8FF", "#FFFFFF"), "Fairy", None),
    ("Royal", 1, 2, False, ("diagonal", "#C2185B", "#AD1457"), "Royal", None),
    ("Balloon", 1, 2, False, ("dots", "#7CC4FF", "#FFFFFF"), "Balloon", None),
    ("Bride", 1, 2, False, ("plain", "#FFFFFF", "#FFFFFF"), None, "BridalWhite"),
    ("Galactic", 1, 2, True, ("stars", "#1E1B4B", "#FDE68A"), None, "Starlight"),
    ("Popstar", 1, 2, True, ("zigzag", "#FF3DA5", "#FFE94D"), None, None),
    ("Sweetheart", 1, 2, False, ("hearts", "#FFE0EC", "#FF4F8B"), None, "CandyStripe"),
]


def catalogue():
    skirts = []
    for order, (tag, colour, edge, rarity, purchase, pat) in enumerate(SKIRTS):
        f = {"tag": tag, "primarySortOrder": order, "color": colour, "edgeColor": edge,
             "rarity": rarity, "defaultPurchaseType": purchase,
             "storeDisplaySprite": {"asset": "ui/skins/SkirtColor_%s.sprite.json" % tag}}
        if pat:
            path = "textures/skins/Skirt%s.png" % tag
            binary[path] = pattern(pat, "#FFFFFF", "#D9D9E3") if pat != "rainbow" else pattern(pat, "#FFFFFF", "#FFFFFF")
            f["baseMap"] = {"asset": path}
        put("skins/Skirt%s.asset.json" % tag, {"type": "SkirtColorSkin", "fields": f})
        skirts.append({"asset": "skins/Skirt%s.asset.json" % tag})
    for tag, colour, edge, pat in FIXED_SKIRTS:
        path = "textures/skins/Skirt%s.png" % tag
        binary[path] = pattern(pat, "#FFFFFF", "#E3DDF0")
        put("skins/fixed/Skirt%s.asset.json" % tag, {"type": "SkirtColorSkin", "fields": {
            "tag": tag, "color": colour, "edgeColor": edge, "rarity": 1, "defaultPurchaseType": 0,
            "baseMap": {"asset": path},
            "storeDisplaySprite": {"asset": "ui/skins/SkirtColor_%s.sprite.json" % tag}}})
    designs = []
    for order, (tag, rarity, purchase, hat, pat, model, fixed) in enumerate(DESIGNS):
        path = "textures/skins/Design%s.png" % tag
        binary[path] = pattern(*pat)
        f = {"tag": tag, "primarySortOrder": order, "rarity": rarity, "defaultPurchaseType": purchase,
             "useHat": hat, "skinTexture": {"asset": path},
             "storeDisplaySprite": {"asset": "ui/skins/CharacterDesign_%s.sprite.json" % tag}}
        if model:
            f["graphicsObjectOverride"] = {"asset": "prefabs/Girl%s.prefab.json" % model}
        if fixed:
            f["overrideSkirtSkin"] = {"asset": "skins/fixed/Skirt%s.asset.json" % fixed}
        put("skins/Design%s.asset.json" % tag, {"type": "CharacterDesignSkin", "fields": f})
        designs.append({"asset": "skins/Design%s.asset.json" % tag})
    return skirts, designs


# ---------------------------------------------------------------- 3D: models, display, present

def material(name, colour, shader="Lit", queue=None):
    m = {"shader": shader, "colors": {"_BaseColor": colour}}
    if queue:
        m["renderQueue"] = queue
    put("materials/%s.material.json" % name, m)
    return {"asset": "materials/%s.material.json" % name}


GIRL = {"asset": "prefabs/Girl.prefab.json"}


def models():
    """Designs with a model of their own: the girl with an extra on top (the extras hang from
    the model's root, clear of the limbs the poses move)."""
    wing = material("FairyWing", "#BFE8FF")
    put("prefabs/GirlFairy.prefab.json", {"objects": [{
        "prefab": "prefabs/Girl.prefab.json", "name": "Girl Fairy", "children": [
            obj("Wings", pos=[0, 1.2, -0.16], comps=[comp("ElementMotion", {
                "mode": 1, "axis": [0, 1, 0], "speed": 1.6, "amplitude": 14})], children=[
                obj("Wing L", pos=[-0.26, 0.05, 0], rot=[0, 25, 20], scale=[0.42, 0.5, 0.04],
                    comps=mesh("Sphere", wing)),
                obj("Wing R", pos=[0.26, 0.05, 0], rot=[0, -25, -20], scale=[0.42, 0.5, 0.04],
                    comps=mesh("Sphere", wing)),
                obj("Wing L Low", pos=[-0.2, -0.2, 0], rot=[0, 25, -25], scale=[0.26, 0.3, 0.04],
                    comps=mesh("Sphere", wing)),
                obj("Wing R Low", pos=[0.2, -0.2, 0], rot=[0, -25, 25], scale=[0.26, 0.3, 0.04],
                    comps=mesh("Sphere", wing))])]}]})
    gold, cape = material("CrownGold", "#FFC83D"), material("RoyalCape", "#B3123F")
    put("prefabs/GirlRoyal.prefab.json", {"objects": [{
        "prefab": "prefabs/Girl.prefab.json", "name": "Girl Royal", "children": [
            obj("Crown", pos=[0, 1.83, -0.02], children=[
                obj("Band", scale=[0.3, 0.06, 0.3], comps=mesh("Cylinder", gold))] + [
                obj("Point %d" % k, pos=[0.13 * math.sin(math.radians(k * 72)), 0.07,
                                         0.13 * math.cos(math.radians(k * 72))],
                    scale=[0.06, 0.1, 0.06], comps=mesh("Cone", gold)) for k in range(5)]),
            obj("Cape", pos=[0, 1.0, -0.22], rot=[8, 0, 0], scale=[0.56, 0.78, 0.04],
                comps=mesh("Box", cape))]}]})
    red, string = material("BalloonRed", "#FF4D6D"), material("BalloonString", "#E8E2F0")
    put("prefabs/GirlBalloon.prefab.json", {"objects": [{
        "prefab": "prefabs/Girl.prefab.json", "name": "Girl Balloon", "children": [
            obj("Balloon", pos=[0.42, 2.35, -0.1], comps=[comp("ElementMotion", {
                "mode": 3, "axis": [0, 1, 0], "speed": 0.7, "amplitude": 0.08})], children=[
                obj("Ball", scale=[0.42, 0.5, 0.42], comps=mesh("Sphere", red)),
                obj("Knot", pos=[0, -0.27, 0], scale=[0.08, 0.06, 0.08], comps=mesh("Cone", red)),
                obj("String", pos=[-0.06, -0.78, 0], rot=[0, 0, -8], scale=[0.015, 0.5, 0.015],
                    comps=mesh("Cylinder", string))])]}]})


def confetti(name, oid, seed, pos):
    return obj(name, oid=oid, pos=pos, comps=particles(
        {"asset": "materials/ParticleConfetti.material.json"}, "#FFFFFF", bursts=[60],
        lifetime=(1.2, 2.0), speed=(4, 7), size=(0.08, 0.16), shape=2, angle=30,
        rot=[-90, 0, 0], gravity=0.6, seed=seed, maxp=120) + [])


def store_display():
    """The store's 3D display: the girl on a podium before a soft backdrop, with a camera of
    its own that takes over while the store is open."""
    d = Ids(1)
    root, spawner, disp, c1, c2, cam = (d() for _ in range(6))
    podium, rim = material("StorePodium", "#FFFFFF"), material("StorePodiumRim", "#FF8FBF")
    back, floor = material("StoreBackdrop", "#F7E3FF", "Unlit"), material("StoreFloor", "#EFD9FA")
    dots = material("StoreBackdropDots", "#FFD1EC", "Unlit")
    decor = [obj("Backdrop", pos=[0, 3.5, 3.2], scale=[18, 12, 1], comps=mesh("Quad", back)),
             obj("Floor", pos=[0, -0.02, 0], scale=[2.2, 1, 2.2], comps=mesh("Plane", floor))]
    for k, (x, y, r) in enumerate([(-3.2, 4.6, 0.9), (3.4, 5.2, 1.2), (-4.6, 2.0, 0.6),
                                   (4.2, 1.6, 0.7), (0.2, 6.2, 0.5)]):
        decor.append(obj("Bubble %d" % k, pos=[x, y, 3.1], rot=[-90, 0, 0], scale=[r, 0.01, r],
                         comps=mesh("Cylinder", dots)))
    put("prefabs/StoreDisplay.prefab.json", {"objects": [obj("Store Display", oid=root, active=False, comps=[
        comp("Animator", {"controller": {"asset": "animators/StoreDisplay.animator.json"}, "updateMode": 1}, cid=100),
        comp("StoreDisplayControl", {"anim": {"ref": 100}, "confettiUnlockSystem": [ref(c1), ref(c2)],
                                     "displayRoot": ref(disp)})], children=decor + [
        obj("Display Root", oid=disp, children=[
            obj("Podium", pos=[0, 0.12, 0], scale=[1.6, 0.24, 1.6], comps=mesh("Cylinder", podium)),
            obj("Podium Rim", pos=[0, 0.13, 0], scale=[1.7, 0.2, 1.7], comps=mesh("Cylinder", rim)),
            obj("Graphics", oid=spawner, pos=[0, 0.24, 0], rot=[0, 180, 0], comps=[
                comp("CharacterGraphicSpawner", {"defaultPlayerModel": GIRL, "layerSet": 0})])]),
        confetti("Confetti L", c1, 7, [-1.2, 0.3, 0.4]),
        confetti("Confetti R", c2, 8, [1.2, 0.3, 0.4]),
        obj("Store Camera", oid=cam, pos=[0, 1.2, -8.4], rot=[10.4, 0, 0], comps=[
            comp("VirtualCamera", {"fieldOfView": 38, "priority": 30, "damping": [0, 0, 0]})])])]})


def skin_manager(skirts, designs):
    """The skin manager with its present: a gift box holding the girl, its own camera framing
    it while it is shown."""
    p = Ids(1)
    root, present, box, lid, spawner, cam = (p() for _ in range(6))
    wall_ids = [p() for _ in range(4)]
    rend_ids = [p() for _ in range(8)]
    mats = {k: material("Present" + k, c) for k, c in [
        ("CommonBottom", "#7FD4FF"), ("CommonTop", "#FF6FA8"),
        ("RareBottom", "#8B5CF6"), ("RareTop", "#FFC83D")]}
    ribbon = material("PresentRibbon", "#FFFFFF")
    walls, bottom_rends = [], []
    for k in range(4):
        yaw = k * 90
        rid = rend_ids[k]
        bottom_rends.append({"ref": rid + 500})
        walls.append(obj("Wall %d" % k, rot=[0, yaw, 0], children=[
            obj("Hinge", oid=wall_ids[k], pos=[0, 0.04, -0.75], children=[
                obj("Side", pos=[0, 0.5, 0], scale=[1.5, 1.0, 0.08], oid=rid, comps=[
                    comp("MeshFilter", {"primitive": "Box"}),
                    comp("MeshRenderer", {"materials": [mats["CommonBottom"]]}, cid=rid + 500)]),
                obj("Ribbon", pos=[0, 0.5, -0.045], scale=[0.26, 1.0, 0.02],
                    comps=mesh("Box", ribbon))])]))
    floor_id = rend_ids[4]
    bottom_rends.append({"ref": floor_id + 500})
    lid_rend = rend_ids[5]
    lid_obj = obj("Lid", oid=lid, pos=[0, 1.05, 0], children=[
        obj("Lid Top", oid=lid_rend, pos=[0, 0.05, 0], scale=[1.62, 0.24, 1.62], comps=[
            comp("MeshFilter", {"primitive": "Box"}),
            comp("MeshRenderer", {"materials": [mats["CommonTop"]]}, cid=lid_rend + 500)]),
        obj("Lid Ribbon X", pos=[0, 0.06, 0], scale=[1.66, 0.26, 0.26], comps=mesh("Box", ribbon)),
        obj("Lid Ribbon Z", pos=[0, 0.06, 0], scale=[0.26, 0.26, 1.66], comps=mesh("Box", ribbon)),
        obj("Bow L", pos=[-0.22, 0.32, 0], rot=[0, 0, 35], scale=[0.42, 0.2, 0.2],
            comps=mesh("Torus", ribbon)),
        obj("Bow R", pos=[0.22, 0.32, 0], rot=[0, 0, -35], scale=[0.42, 0.2, 0.2],
            comps=mesh("Torus", ribbon))])
    present_obj = obj("Present", oid=present, pos=[0, 0, -22], active=False, comps=[
        comp("Animator", {"controller": {"asset": "animators/Present.animator.json"}, "updateMode": 1}, cid=900),
        comp("PresentUnlockControl", {
            "graphicSpawner": ref(spawner), "anim": {"ref": 900}, "renderers": bottom_rends,
            "lidRenderers": [{"ref": lid_rend + 500}],
            "commonPresentBottom": mats["CommonBottom"], "commonPresentTop": mats["CommonTop"],
            "rarePresentBottom": mats["RareBottom"], "rarePresentTop": mats["RareTop"],
            "defaultCharacterDesign": designs[0], "box": ref(box), "lid": ref(lid),
            "walls": [ref(w) for w in wall_ids]}, cid=901)], children=[
        obj("Box", oid=box, children=[
            obj("Floor", oid=floor_id, pos=[0, 0.04, 0], scale=[1.5, 0.08, 1.5], comps=[
                comp("MeshFilter", {"primitive": "Box"}),
                comp("MeshRenderer", {"materials": [mats["CommonBottom"]]}, cid=floor_id + 500)]),
            obj("Graphics", oid=spawner, pos=[0, 0.08, 0], rot=[0, 180, 0], comps=[
                comp("CharacterGraphicSpawner", {"defaultPlayerModel": GIRL, "manualSpawn": True,
                                                 "layerSet": 0})])] + walls + [lid_obj]),
        obj("Present Camera", oid=cam, pos=[0, 1.9, -6.4], rot=[9, 0, 0], comps=[
            comp("VirtualCamera", {"fieldOfView": 44, "priority": 30, "damping": [0, 0, 0]})])])
    put("prefabs/SkinManager.prefab.json", {"objects": [obj("Skin Manager", oid=root, comps=[
        comp("SkinManager", {"allSkirtColorSkins": skirts, "allCharacterDesignSkins": designs,
                             "presentUnlockControl": {"ref": 901}})], children=[present_obj])]})


# ---------------------------------------------------------------- templates the screens copy

def templates():
    put_prefab = lambda name, o: put("prefabs/ui/%s.prefab.json" % name, {"objects": [o]})
    # The world strip's slots: past (done), now (pulsing), future; and their marks.
    put_prefab("SlotPast", node("Slot Past", rt(size=(84, 84)), [image(shade(ACCENT, 1.45), "circle")], [
        node("Done", rt(size=(46, 46)), [image(WHITE, "check")])]))
    put_prefab("SlotNow", node("Slot Now", rt(size=(104, 104)), [
        image(ACCENT, "circle"), comp("UIPulse", {"amount": 0.08, "rate": 4})], [
        node("Ring", rt(size=(104, 104)), [image(WHITE, "ring")])]))
    put_prefab("SlotFuture", node("Slot Future", rt(size=(84, 84)), [image("#FFFFFF8C", "circle")]))
    put_prefab("MarkBonus", node("Mark Bonus", rt(size=(56, 56)), [image(GOLD, "star", aspect=True)]))
    put_prefab("MarkPresent", node("Mark Present", rt(size=(58, 58)), [image("#8E6BFF", "present", aspect=True)]))
    put_prefab("MarkSpecial", node("Mark Special", rt(size=(62, 62)), [image(GOLD, "present", aspect=True)], [
        node("Shine", rt((22, 22), (30, 30)), [image(WHITE, "sparkle", aspect=True)])]))
    # The store's dots and sub-page.
    put_prefab("PageDot", node("Dot", rt(size=(34, 34)), [image("#D9CCE8", "circle")], [
        node("On", rt(size=(34, 34)), [image(ACCENT, "circle")], active=False)]))
    put_prefab("StoreSubPage", node("Sub-page", rt(size=(1080, 540)), [
        comp("LayoutElement", {"preferredWidth": 1080, "preferredHeight": 540}),
        comp("GridLayoutGroup", {"cellSize": [216, 236], "spacing": [26, 26], "constraint": 1,
                                 "constraintCount": 4, "childAlignment": 1,
                                 "padding": {"left": 20, "right": 20, "top": 14, "bottom": 0}})]))
    for kind, element in [("SkirtTile", "SkirtColorStoreElement"), ("DesignTile", "CharacterDesignStoreElement")]:
        t = Ids(1)
        tile, disp, outline, pic, cover, sel, new = (t() for _ in range(7))
        hit, btn, skin_obj = 101, 102, 103
        put_prefab(kind, node("Tile", rt(size=(216, 236)), [
            image("#FFFFFF00", raycast=True, cid=hit),
            comp("Button", {"targetGraphic": {"ref": hit}, "clickSound": "button",
                            "colors": {"pressedColor": "#F2E6FF"},
                            "onClick": [{"target": ref(tile), "method": "OnSelected"}]}, cid=btn),
            comp(element, {"displayObject": ref(disp), "hiddenObject": ref(cover),
                           "displaySkinObject": {"ref": skin_obj}, "storeItemImage": ref(pic),
                           "outlineImage": ref(outline), "selectedMarkObject": ref(sel),
                           "newMarkObject": ref(new),
                           "selectedColor": ACCENT, "highlightColor": GOLD,
                           "lockedColor": "#CBBFDD", "lockedHiddenColor": "#D8CDE6",
                           "unSelectedColor": "#FFFFFF"})], [
            node("Display", rt(size=(216, 236)), [comp("DisplaySkinObject", {"colorImage": ref(pic)}, cid=skin_obj)], [
                node("Edge", rt((0, -10), (208, 224)), [image("#00000024", "panel", True)]),
                node("Outline", rt((0, 0), (208, 224)), [image(WHITE, "panel", True)], oid=outline),
                node("Face", rt((0, 0), (184, 200)), [image(PAPER, "panel", True)]),
                node("Picture", rt((0, 2), (168, 168)), [image(WHITE, None, aspect=True)], oid=pic),
                node("Cover", rt((0, 0), (184, 200)), [image("#E9E0F3", "panel", True)], [
                    node("Lock", rt((0, 8), (92, 92)), [image("#B4A5CB", "lock", aspect=True)]),
                    node("Question", rt((0, -66), (160, 50)), [text("?", 44, "#B4A5CB")])], oid=cover,
                     active=False),
                node("Worn", rt((78, 88), (64, 64)), [image(ACCENT, "circle")], [
                    node("Tick", rt(size=(40, 40)), [image(WHITE, "check")])], oid=sel, active=False),
                node("New", rt((-62, 92), (96, 44)), [image("#FF4D6D", "pill", True)], [
                    node("Text", rt(size=(96, 44)), [text("NEW", 28)])], oid=new, active=False)],
                 oid=disp)], oid=tile))


# ---------------------------------------------------------------- the screens

def start_screen(mgr):
    """In PreGame beside the in-game screen: the world's strip, "tap to play", the store."""
    cur, nxt, row, hint = ids(), ids(), ids(), ids()
    store_btn = ids()
    strip = [
        *panel("Strip Back", (0, 600), (1000, 160), "#2A1B4066"),
        node("Strip", rt((0, 607), (980, 130)), [
            comp("HorizontalLayoutGroup", {"spacing": 8, "childAlignment": 4})], [
            node("Current World", rt(size=(108, 108)), [image(WHITE, aspect=True)], oid=cur),
            node("Next World", rt(size=(108, 108)), [image(WHITE, aspect=True)], oid=nxt)], oid=row),
    ]
    # On a dark pill: the track under it is near white.
    tap = node("Tap Hint", rt((0, -440), (900, 330)), [comp("UIPulse", {"amount": 0.05, "rate": 5})], [
        node("Tap Back", rt((0, -40), (760, 250)), [image("#2A1B4080", "pill", True)]),
        node("Tap Icon", rt((0, 150), (130, 130)), [image(WHITE, "tap", aspect=True)]),
        *label("Tap", (0, 0), (900, 130), "TAP TO PLAY", TITLE),
        *label("Drag", (0, -100), (900, 80), "then drag to steer", BODY, "#FFFFFFE6")])
    drag = []
    store = button("Store Button", (150, 190), (230, 230), "", VIDEO, mgr, "ActivateStore",
                   icon="store", anchor=(0, 0), face_oid=store_btn)
    store["children"][1]["children"].append(
        node("Store Caption", rt((0, -150), (260, 70)), [text("STORE", 48)]))
    new_item = node("New Item", rt((82, 82), (78, 78)), [image("#FF4D6D", "circle")], [
        node("Bang", rt(size=(78, 78)), [text("!", 56)])], active=False, oid=hint)
    store["children"][1]["children"].append(new_item)
    fields = {"currentZoneImage": ref(cur), "nextZoneImage": ref(nxt), "layoutGroup": ref(row),
              "newItemStoreObject": ref(hint), "storeButton": ref(store_btn),
              "blankLevel": {"asset": "prefabs/ui/SlotNow.prefab.json"},
              "blankLevelPast": {"asset": "prefabs/ui/SlotPast.prefab.json"},
              "blankLevelFuture": {"asset": "prefabs/ui/SlotFuture.prefab.json"},
              "blankLevelGolden": {"asset": "prefabs/ui/MarkSpecial.prefab.json"},
              "present": {"asset": "prefabs/ui/MarkPresent.prefab.json"},
              "bonus": {"asset": "prefabs/ui/MarkBonus.prefab.json"}}
    return screen("Start Screen", ids(), ("PreGameCanvas", fields), 10,
                  strip + [tap] + drag + [store], style=3, active=True)


def in_game_screen():
    fill, level, prog, bonus = ids(), ids(), ids(), ids()
    top = node("Top", rt((0, -250), (1080, 300), anchor=(0.5, 1)), None, [
        node("Progression", rt(size=(1080, 300)), None, [
            *panel("Level Pill", (0, 70), (420, 110), "#2A1B4099"),
            node("Level", rt((0, 74), (420, 110)), [text("LEVEL 1", 64)], oid=level),
            *panel("Bar Back", (0, -50), (680, 64), WHITE, spr="pill"),
            node("Bar Fill", rt((0, -50), (648, 36)), [image(ACCENT, "pill", filled=True, fill=0)], oid=fill)],
             oid=prog),
        node("Bonus", rt(size=(1080, 300)), None, [
            *label("Bonus Title", (0, 60), (1000, 140), "BONUS LEVEL", TITLE, GOLD),
            *label("Bonus Hint", (0, -50), (1000, 80), "catch every gem!", BODY)], oid=bonus, active=False)])
    return screen("In-Game Screen", ids(), ("InGameCanvas", {
        "fillBar": ref(fill), "levelText": ref(level), "bonusObject": ref(bonus),
        "progressionParent": ref(prog)}), 5, [top], style=2, active=True)


def coin_counter():
    value, icon, pill = ids(), ids(), ids()
    o = node("Coin Counter", rt(stretch=True), [
        comp("Canvas", {"sortingOrder": 40}),
        comp("ConstantCanvas", {"valueText": ref(value), "coinTargetTransform": ref(icon),
                                "bounceTarget": ref(pill)})], [
        node("Pill", rt((-210, -120), (360, 120), anchor=(1, 1)), None, [
            *panel("Pill Face", (20, 0), (340, 108), "#2A1B40A6"),
            node("Coin Icon", rt((-135, 4), (112, 112)), [image(WHITE, "coin")], oid=icon),
            node("Value", rt((55, 2), (240, 100)), [text("0", 68, WHITE, 3)], oid=value)], oid=pill)],
        oid=ids())
    return o


def win_screen(me):
    gems, mult, total, x3, nxt = ids(), ids(), ids(), ids(), ids()
    card = [
        *label("Title", (0, 620), (1040, 170), "LEVEL COMPLETE!", 100, GOLD),
        *panel("Card", (0, 90), (840, 640), PAPER),
        node("Gems Caption", rt((0, 330), (700, 70)), [text("GEMS", 50, MUTED)]),
        node("Gems", rt((0, 255), (700, 90)), [text("<sprite=0> 0", 76, INK)], oid=gems),
        node("Multiplier", rt((0, 140), (700, 120)), [text("x1", 112, ACCENT)], oid=mult),
        node("Total Caption", rt((0, 30), (700, 70)), [text("TOTAL", 50, MUTED)]),
        node("Total", rt((0, -70), (800, 140)), [text("<sprite=0> 0", 124, INK)], oid=total),
        button("Collect x3", (0, -390), (660, 180), "x3 COINS", VIDEO, me, "OnCollectx3Completed",
               icon="video", oid=x3, rewarded="CollectX3"),
        button("Next", (0, -640), (580, 190), "NEXT", POSITIVE, me, "OnNextButtonPressed", face_oid=nxt,
               font_size=76)]
    return screen("Win Screen", me, ("EndGameCanvas", {
        "gemsText": ref(gems), "multiplierText": ref(mult), "totalText": ref(total),
        "collectx3Button": ref(x3), "nextButton": ref(nxt)}), 30, card, dim="#3B1A5559")


def fail_screen(me):
    skip, retry = ids(), ids()
    kids = [*label("Title", (0, 440), (1000, 200), "OUCH!", 160, "#FF7A6E"),
            *label("Hint", (0, 280), (1000, 90), "mind the cutters", BODY),
            button("Skip", (0, -300), (660, 180), "SKIP LEVEL", VIDEO, me, "OnSkipADCompleted",
                   icon="video", oid=skip, rewarded="SkipLevel"),
            button("Retry", (0, -540), (620, 190), "TRY AGAIN", ACCENT, me, "OnRetryPressed", face_oid=retry,
                   font_size=72)]
    return screen("Fail Screen", me, ("FailGameCanvas", {"adButton": ref(skip), "retryButton": ref(retry)}),
                  30, kids, dim="#40102A73")


def special_screen(me):
    video, no = ids(), ids()
    kids = [*label("Title", (0, 560), (1040, 170), "SPECIAL LEVEL", TITLE, GOLD),
            node("Star", rt((0, 250), (360, 360)), [image(GOLD, "star", aspect=True), comp("UIPulse", {"amount": 0.05, "rate": 3})]),
            *label("Hint", (0, 20), (1000, 90), "a golden world is waiting", BODY),
            button("Play It", (0, -300), (660, 180), "PLAY IT", VIDEO, me, "OnRewardedADCompleted",
                   icon="video", oid=video, rewarded="SpecialLevel"),
            button("No Thanks", (0, -540), (520, 160), "NO THANKS", MUTED, me, "OnNoThanksPressed",
                   face_oid=no, font_size=56)]
    return screen("Special Level Screen", me, ("SpecialUnlockCanvas", {"adButton": ref(video),
                                                                       "noThanksButton": ref(no)}),
                  30, kids, dim="#1A0D3380")


def rate_screen(me):
    yes, no = ids(), ids()
    stars = [node("Star %d" % k, rt(((k - 2) * 150, 230), (130, 130)), [image(GOLD, "star", aspect=True)])
             for k in range(5)]
    kids = [*panel("Card", (0, 80), (860, 780), PAPER),
            node("Title", rt((0, 400), (800, 120)), [text("ENJOYING BILLOW?", 72, INK)]),
            *stars,
            node("Ask", rt((0, 60), (760, 160)), [text("Tell us with a rating in the store!", 52, INK)]),
            button("Rate", (0, -130), (560, 180), "RATE US", POSITIVE, me, "OnYesPressed", icon="heart",
                   face_oid=yes),
            button("Not Now", (0, -390), (460, 150), "NOT NOW", MUTED, me, "OnNoThanksPressed", font_size=52,
                   face_oid=no)]
    return screen("Rate Me Screen", me, ("RateMeCanvasControl", {"yesButton": ref(yes), "noThanksButton": ref(no)}),
                  30, kids, dim="#1A0D3366")


def present_screen(me):
    head, preview, open_btn, video, no = ids(), ids(), ids(), ids(), ids()
    open_face, no_face = ids(), ids()
    kids = [node("Headline", rt((0, 680), (1040, 160)), [text("<color=#FFAD37>NEW</color> SKIRT!", 110)], oid=head),
            *panel("Preview Card", (0, 470), (230, 230), PAPER),
            node("Preview", rt((0, 470), (190, 190)), [image(WHITE, aspect=True)], oid=preview),
            button("Open", (0, -640), (580, 190), "OPEN", POSITIVE, me, "OnFreeOpenPressed",
                   icon="present", oid=open_btn, face_oid=open_face, font_size=76),
            button("Open Video", (0, -560), (660, 180), "OPEN IT", VIDEO, me, "OnRewardedVideoCompleted",
                   icon="video", oid=video, rewarded="SpecialPresent"),
            button("No Thanks", (0, -770), (460, 140), "NO THANKS", MUTED, me, "OnNoThanksPressed",
                   oid=no, face_oid=no_face, font_size=50)]
    return screen("Present Screen", me, ("PresentCanvas", {
        "adButton": ref(video), "freeObjects": [ref(open_btn)], "rewardedObjects": [ref(video), ref(no)],
        "newUnlockType": ref(head), "skinPreviewImage": ref(preview), "openButton": ref(open_face),
        "noThanksButton": ref(no_face)}), 30, kids, style=1,
        animator="animators/PresentScreen.animator.json")


def store_screen(me, mgr):
    skirt_page, design_page = ids(), ids()
    skirt_tab, design_tab, common, rare = ids(), ids(), ids(), ids()
    dots, unlock, unlock_face, cost, video, bonus_text, hint = (ids() for _ in range(7))
    page_group, rarity_group = cids(), cids()
    close = ids()

    def tab(name, oid, x, y, size, caption, group, target, method, argument, on, icon=None):
        back, mark = cids(), ids()
        kids = [node("Back", rt(size=size), [image("#EDE3F7", "pill", True, True, cid=back)]),
                node("On", rt(size=size), [image(ACCENT, "pill", True)], oid=mark)]
        if icon:
            kids.append(node("Icon", rt((-size[0] / 2 + 56, 2), (54, 54)), [image(WHITE, icon, aspect=True)]))
        kids.append(node("Caption", rt((24 if icon else 0, 2), (size[0] - 60, size[1])),
                         [text(caption, 50, INK)]))
        return node(name, rt((x, y), size), [
            comp("Toggle", {"targetGraphic": {"ref": back}, "graphic": ref(mark), "group": {"ref": group},
                            "isOn": on, "onValueChanged": [call(target, method, argument)]})], kids, oid=oid)

    def page(name, oid, tab_id, tile):
        row = ids()
        view = cids()
        return node(name, rt((0, -20), (1080, 540)), [
            image("#FFFFFF00", raycast=True, cid=view), comp("RectMask2D"),
            comp("ScrollRect", {"content": ref(row), "horizontal": True, "vertical": False,
                                "movementType": 0, "inertia": True, "decelerationRate": 0}, cid=cids()),
            comp("StorePage", {"allPageLayoutGroup": ref(row),
                               "pageGridLayoutObject": {"asset": "prefabs/ui/StoreSubPage.prefab.json"},
                               "storeElementObject": {"asset": "prefabs/ui/%s.prefab.json" % tile},
                               "scrollRect": ref(oid), "tabToggle": ref(tab_id)})], [
            node("Row", rt((0, 0), (1080, 540), anchor=(0, 0.5), pivot=(0, 0.5)), [
                comp("HorizontalLayoutGroup", {"spacing": 0, "childAlignment": 3})], oid=row)],
            oid=oid, active=False)

    panel_kids = [
        tab("Skirts Tab", skirt_tab, -240, 440, (460, 120), "SKIRTS", page_group, me, "SetStorePage", "0", True, "skirt"),
        tab("Styles Tab", design_tab, 240, 440, (460, 120), "STYLES", page_group, me, "SetStorePage", "1", False, "heart"),
        tab("Cool Tab", common, -170, 300, (320, 96), "COOL", rarity_group, me, "OnRarityChanged", "", True),
        tab("Spicy Tab", rare, 170, 300, (320, 96), "SPICY", rarity_group, me, "OnRarityChanged", "", False, "sparkle"),
        page("Skirt Page", skirt_page, skirt_tab, "SkirtTile"),
        page("Design Page", design_page, design_tab, "DesignTile"),
        node("Dots", rt((0, -318), (600, 40)), [comp("HorizontalLayoutGroup", {"spacing": 18, "childAlignment": 4})],
             oid=dots),
        button("Unlock Random", (-230, -436), (540, 170), "<sprite=0> 2250", GOLD, me, "OnUnlockRandomPressed",
               icon="lock", oid=unlock, face_oid=unlock_face, caption_oid=cost, font_size=60),
        button("Bonus Video", (300, -436), (400, 170), "+250 <sprite=0>", VIDEO, me, "OnRewardedADCompleted",
               icon="video", oid=video, caption_oid=bonus_text, font_size=56, rewarded="StoreBonusCoins"),
        node("Play To Unlock", rt((0, -436), (1000, 170)), None, [
            node("Gift", rt((-400, 0), (110, 110)), [image("#8E6BFF", "present", aspect=True)]),
            node("Hint", rt((60, 0), (820, 170)), [text("Presents on your way hold COOL styles!", 48, INK)])],
             oid=hint),
    ]
    kids = [
        button("Close", (120, -130), (160, 160), "", ACCENT, me, "OnXPressed", icon="close", anchor=(0, 1),
               face_oid=close),
        *label("Title", (400, -130), (420, 130), "STORE", TITLE, WHITE, anchor=(0, 1), align=3),
        node("Panel", rt((0, 540), (1080, 1080), anchor=(0.5, 0)), [
            comp("ToggleGroup", {"allowSwitchOff": False}, cid=page_group),
            comp("ToggleGroup", {"allowSwitchOff": False}, cid=rarity_group)], [
            node("Panel Edge", rt((0, 14), (1100, 1120)), [image("#C9B3E0", "panel", True)]),
            node("Panel Face", rt((0, 0), (1100, 1120)), [image(PAPER, "panel", True, True)])] + panel_kids)]
    return screen("Store Screen", me, ("StoreCanvasControl", {
        "skirtColorPage": ref(skirt_page), "characterDesignPage": ref(design_page),
        "pageOnIndicatorLayout": ref(dots), "pageOnIndicatorObject": {"asset": "prefabs/ui/PageDot.prefab.json"},
        "rewardedButton": ref(video), "unlockRandomObject": ref(unlock), "unlockRandomButton": ref(unlock_face),
        "bonusCoinPayoutText": ref(bonus_text), "randomUnlockCostText": ref(cost),
        "commonToggle": ref(common), "rareToggle": ref(rare), "playToUnlockObject": ref(hint),
        "closeButton": ref(close)}),
        20, kids, style=1)


def ui_scene():
    global ids, cids
    ids, cids = Ids(), Ids(100001)
    mgr = ids()
    screens = [start_screen(mgr), in_game_screen(), coin_counter(), win_screen(ids()), fail_screen(ids()),
               special_screen(ids()), rate_screen(ids()), present_screen(ids()), store_screen(ids(), mgr)]
    manager = obj("Canvas Manager", oid=mgr, comps=[comp("UICanvasManager", {
        "allCanvases": [ref(s["id"]) for s in screens]})])
    put("scenes/UI.scene.json", {"objects": [manager] + screens})


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    animators()
    templates()
    skirts, designs = catalogue()
    models()
    store_display()
    skin_manager(skirts, designs)
    ui_scene()
    return mc["write_files"](files, binary, args.check)


if __name__ == "__main__":
    sys.exit(main())
