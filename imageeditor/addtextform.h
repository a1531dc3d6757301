#pragma once
// The text tool's dialog "Text hinzufügen": the text, its font and colour,
// and how its lines are aligned. It only collects; the text tool sets the
// text into the picture. The colour is the document's first colour, so a
// colour chosen here becomes Col1 at once (the editor's swatch shows it).
// Font, text and alignment are kept in the settings store for the next run
// when the text tool is confirmed (remember).

#include "imageeditor/textrender.h"
#include "platform/wintypes.h"
#include "raster/dibrecord.h"

#include <QDialog>
#include <QFont>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace imageeditor {

class Document;

class TAddTextForm : public QDialog {
public:
    // Shows what was remembered from the last run, and the colour of the
    // document's Col1.
    explicit TAddTextForm(Document& doc, QWidget* parent = nullptr);

    QPlainTextEdit* TxtMemo = nullptr;
    QPushButton* SelFont = nullptr;   // "Schriftart &wählen..."
    QLabel* FntLabel = nullptr;       // font name " ; Größe:" size
    QWidget* FontPaintBox = nullptr;  // the first line in font and colour
    QRadioButton* Leftb = nullptr;    // "Linksbündig"
    QRadioButton* Zentr = nullptr;    // "Zentriert"
    QRadioButton* Rightb = nullptr;   // "Rechtsbündig"

    QString text() const;
    const QFont& textFont() const { return m_font; }
    void setTextFont(const QFont& font);
    TextAlign alignment() const;
    // The colour the text will have on the screen (0x00BBGGRR).
    platform::COLORREF colour() const { return m_colour; }

    // Runs the font dialog preset with the font and the colour; a colour
    // chosen there becomes the document's Col1.
    void SelFontClick();
    // Keeps font, text and alignment for the next run.
    void remember() const;

private:
    void showFont();

    Document& m_doc;
    QFont m_font;
    platform::COLORREF m_colour = 0;
};

// The font dialog: a font and a colour (0x00BBGGRR), both preset and, when
// the user confirmed (true), changed. Run through platform::ExecDialog: a
// test's answer finds the QFontDialog "FontChooser" and the button
// "FontColorBtn", which runs a QColorDialog "ColorDialog" the same way.
bool ChooseTextFont(QWidget* parent, QFont& font, platform::COLORREF& colour);

// The value a colour (0x00BBGGRR) takes in picture: the nearest entry of
// its colour table for palette pictures (the lowest index on ties), the
// colour itself for 24 bits.
uint32_t ColourValueFor(const raster::TDibRecord& picture, platform::COLORREF colour);

// Saves a picture of the dialog as it opens (a black 24-bit picture behind
// it) to a PNG file; false when it could not be written.
bool SaveAddTextFormShot(const QString& path);

} // namespace imageeditor
