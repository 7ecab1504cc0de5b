#pragma once
// Space kept free inside a rectangle, in reference pixels.

namespace Engine {

class FieldVisitor;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    void Reflect(FieldVisitor& v);
};

}  // namespace Engine
