#pragma once
// A drop-down list of named colours (German names, each with a swatch) that
// delivers a colour value and shows any value it is given: a colour without
// a name is listed as its hex value. The last entry asks for any other
// colour in the colour dialog.

#include "platform/wintypes.h"

#include <QComboBox>

namespace editor {

class ColorBox : public QComboBox {
    Q_OBJECT
public:
    ColorBox(const char* name, QWidget* parent);

    platform::COLORREF colour() const;
    // Shows value without telling anybody.
    void setColour(platform::COLORREF value);

signals:
    // The user chose a colour.
    void colourChanged(platform::COLORREF value);

private:
    void chosen(int index);
    int indexOf(platform::COLORREF value) const;
    int addColour(const QString& name, platform::COLORREF value, int at);

    platform::COLORREF m_colour = 0;
    int m_namedCount = 0;
};

} // namespace editor
