#pragma once
// Snapping a horizontal row of full-width pages to the page on view, for paged scroll views
// (the store's swipeable sub-pages). Positions are horizontal screen pixels. The row's owner
// keeps the page index; each frame it is not being dragged it asks for the move that brings
// the page's centre to the view's centre:
//
//     float offset = PageSnap::Offset(viewCentre, pageCentreX);
//     if (justReleased) page = PageSnap::PageAfterRelease(offset, flick, page, count, width);
//     row.x += PageSnap::Step(PageSnap::Offset(viewCentre, centreOf(page)), dt, instant);
//
// A release changes the page when the page on view is more than a quarter of the width off
// centre after adding half the release flick (the negated horizontal velocity of the view,
// pixels per second), one page at a time and never past either end.

namespace Engine::PageSnap {

inline constexpr float kFlickWeight = 0.5f;     // of the release flick added to the offset
inline constexpr float kPageThreshold = 0.25f;  // of the view width
inline constexpr float kRate = 8.0f;            // per second, of the exponential approach

// How far right the row must move for a page centred at `pageX` to sit at `viewCentre`.
inline float Offset(float viewCentre, float pageX) {
    return viewCentre - pageX;
}

// The page to show after a release: one before or after `page` (of `pageCount`) when the
// offset with the flick passes a quarter of `viewWidth`, else `page`.
int PageAfterRelease(float offset, float flick, int page, int pageCount, float viewWidth);

// This frame's move towards an offset: all of it when `instant`, else the exponential
// approach offset × dt × rate. The fraction is capped at 1 so that a long frame (a hitch, a
// paused game resuming) lands on the page instead of overshooting it and swinging.
float Step(float offset, float dt, bool instant, float rate = kRate);

}  // namespace Engine::PageSnap
