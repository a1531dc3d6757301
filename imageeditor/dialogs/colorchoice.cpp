/*
 * Maps the shared colour box to colours. ColorBoxItems gives the seven entry names in order, and
 * ColorBoxColour turns an entry index into the EffectColour at the same position. It asks
 * filters::effectColour for the colour, passing the image and a context that carries col1 and
 * col2.
 */
#include "imageeditor/dialogs/colorchoice.h"

#include "filters/effects.h"

#include <iterator>

namespace imageeditor {

QStringList ColorBoxItems()
{
    return {QStringLiteral("Vordergrundfarbe"), QStringLiteral("Hintergrundfarbe"), QStringLiteral("Schwarz"),
            QStringLiteral("Wei\u00df"),        QStringLiteral("Rot"),              QStringLiteral("Gr\u00fcn"),
            QStringLiteral("Blau")};
}

uint32_t ColorBoxColour(const raster::TDibRecord& image, int index, uint32_t col1, uint32_t col2)
{
    // The order must match ColorBoxItems, since an entry's index is used directly here.
    static constexpr filters::EffectColour choices[] = {
        filters::EffectColour::Vordergrundfarbe, filters::EffectColour::Hintergrundfarbe,
        filters::EffectColour::Schwarz,          filters::EffectColour::Weiss,
        filters::EffectColour::Rot,              filters::EffectColour::Gruen,
        filters::EffectColour::Blau,
    };
    // An index outside 0..6, such as -1 for an empty box, falls back to ColorBoxDefault.
    if (index < 0 || index >= int(std::size(choices)))
        index = ColorBoxDefault;
    // Only Col1 and Col2 are set; every other field of the context keeps its default.
    filters::FilterContext context;
    context.Col1 = col1;
    context.Col2 = col2;
    return filters::effectColour(image, choices[index], context);
}

} // namespace imageeditor
