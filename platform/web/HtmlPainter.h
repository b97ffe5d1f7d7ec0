#pragma once

#include <map>
#include <string>
#include <tuple>

#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Image.h"
#include "platform/web/HtmlLayout.h"

// Measures and draws laid-out pages with the 2D graphics module.
namespace web {

class HtmlPainter {
public:
    // The extent of a text in its style's font.
    TextExtent Measure(const std::string& text, const TextStyle& style);
    // Background colour (white by default), the background picture at the top left, the form
    // fields, then the runs; a glowing run first gets a one-pixel outline in its glow colour.
    void Paint(gdi::Dc& dc, const PageLayout& page, const win::RECT& client, gdi::Image* picture);

private:
    void PaintField(gdi::Dc& dc, const FormField& field);
    const gdi::Font& FontOf(const TextStyle& style);

    std::map<std::tuple<std::string, int32_t, bool>, gdi::Font> mFonts;
    gdi::Dc mMeasureDc;
};

}  // namespace web
