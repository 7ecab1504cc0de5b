/*
 * Turns the image's rectangle, sprite and tint into textured quads for the mesh builder.
 * PopulateMesh settles the corners and texture coordinates first, optionally shrinks them to the
 * sprite's proportions, and then takes one path: a partial quad for Filled, up to nine for Sliced,
 * or a single one. The later steps all work from the same lo, hi, uv0 and uv1, so the aspect fit
 * applies to every type.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

BILLOW_COMPONENT(Image);

void Image::PopulateMesh(UIMeshBuilder& out, float groupAlpha) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    Color c = DrawColor(groupAlpha);
    if (c.a <= 0) return;
    const Texture* tex = sprite && sprite->texture ? sprite->texture.get() : nullptr;
    // Without a sprite the quad has no texture and takes the full 0 to 1 range.
    Vector2 uv0 = sprite ? sprite->uvMin() : Vector2{0, 0};
    Vector2 uv1 = sprite ? sprite->uvMax() : Vector2{1, 1};
    // Texture v runs down the image; screen y runs up: the bottom of the quad takes uv1.y.
    Vector2 lo{r.x, r.y}, hi{r.x + r.width, r.y + r.height};

    // Shrinks one side and keeps the centre: a 200 by 100 sprite in a 100 by 100 rectangle has
    // aspect 2 against 1, so it is drawn 100 by 50. The height tests guard the divisions.
    if (preserveAspect && sprite && sprite->rect.height > 0 && r.height > 0) {
        float spriteAspect = sprite->rect.width / sprite->rect.height;
        float rectAspect = r.width / r.height;
        Vector2 ctr = Vector2{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        float w = r.width, h = r.height;
        if (spriteAspect > rectAspect)
            h = w / spriteAspect;
        else
            w = h * spriteAspect;
        lo = {ctr.x - w * 0.5f, ctr.y - h * 0.5f};
        hi = {ctr.x + w * 0.5f, ctr.y + h * 0.5f};
    }

    if (type == Type::Filled) {
        float f = Mathf::Clamp01(fillAmount);
        if (f <= 0) return;
        if (fillMethod == FillMethod::Horizontal) {
            // Position and texture range are cut by the same fraction, so the picture is cropped
            // instead of squeezed.
            float w = (hi.x - lo.x) * f, uw = (uv1.x - uv0.x) * f;
            if (fillOrigin == 0) {
                hi.x = lo.x + w;
                uv1.x = uv0.x + uw;
            } else {
                lo.x = hi.x - w;
                uv0.x = uv1.x - uw;
            }
        } else {
            // Because v runs down the image, filling from the bottom moves uv0.y: with f = 0.25
            // and v from 0 to 1, the quad shows v from 0.75 to 1.
            float h = (hi.y - lo.y) * f, uh = (uv1.y - uv0.y) * f;
            if (fillOrigin == 0) {  // from the bottom: the image's lower rows
                hi.y = lo.y + h;
                uv0.y = uv1.y - uh;
            } else {
                lo.y = hi.y - h;
                uv1.y = uv0.y + uh;
            }
        }
        out.AddQuad(rt, lo, hi, {uv0.x, uv1.y}, {uv1.x, uv0.y}, c, tex);
        return;
    }

    if (type == Type::Sliced && sprite && tex &&
        (sprite->border.x > 0 || sprite->border.y > 0 || sprite->border.z > 0 ||
         sprite->border.w > 0)) {
        // Nine patches: corners keep their pixel size (in canvas units), edges stretch.
        const Vector4 b = sprite->border;  // left, bottom, right, top in sprite pixels
        float tw = float(tex->width()), th = float(tex->height());
        // Borders shrink together when the rectangle is too small for them: 20 + 20 in a width of
        // 30 gives 0.75, so each is 15 wide and they meet without crossing. The 1e-3 avoids
        // dividing by zero when both are 0.
        float sx = std::min(1.0f, (hi.x - lo.x) / std::max(b.x + b.z, 1e-3f));
        float sy = std::min(1.0f, (hi.y - lo.y) / std::max(b.y + b.w, 1e-3f));
        float xs[4] = {lo.x, lo.x + b.x * sx, hi.x - b.z * sx, hi.x};
        float ys[4] = {lo.y, lo.y + b.y * sy, hi.y - b.w * sy, hi.y};
        // Texture cuts use the unscaled border, so a shrunken corner still shows its whole image.
        float us[4] = {uv0.x, uv0.x + b.x / tw, uv1.x - b.z / tw, uv1.x};
        // v of the image rows at the bottom edge, bottom border, top border, top edge.
        float vs[4] = {uv1.y, uv1.y - b.y / th, uv0.y + b.w / th, uv0.y};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                // Drops patches with no area, such as those of a side whose border is 0.
                if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
                out.AddQuad(rt, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
                            {us[i + 1], vs[j + 1]}, c, tex);
            }
        return;
    }
    // Also reached by a Sliced image that has no texture or no border.
    out.AddQuad(rt, lo, hi, {uv0.x, uv1.y}, {uv1.x, uv0.y}, c, tex);
}

void Image::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v.Field("sprite", sprite);
    v.Field("type", type);
    v.Field("fillMethod", fillMethod);
    v.Field("fillOrigin", fillOrigin);
    v.Field("fillAmount", fillAmount);
    v.Field("preserveAspect", preserveAspect);
}

}  // namespace Engine
