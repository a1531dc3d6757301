#pragma once
// The font dialog of the comment: face, size, style and colour in one.

#include "show/slide.h"

namespace editor {

// Shows font in the dialog; true, with font changed, when the user confirmed.
// Run through platform::ExecDialog: a test's answer finds the dialog's
// QFontDialog "FontChooser" and ColorBox "FontColorBox".
bool ChooseSlideFont(QWidget* parent, show::TSlideFont& font);

// The slide font for a chosen QFont and colour; what the QFont does not
// say (the pixels per inch, the character set) is kept from base.
show::TSlideFont SlideFontOf(const QFont& font, platform::COLORREF colour, const show::TSlideFont& base);

} // namespace editor
