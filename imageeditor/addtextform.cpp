/*
 * The text tool's dialog: a memo for the text, a button opening a combined font-and-colour
 * chooser, a preview strip and three alignment buttons. The constructor restores font, text and
 * alignment from the "AddText" settings section, and remember() writes the same three keys back.
 * Choosing a colour sets the document's first colour to the value that colour has in the current
 * picture, then shows the swatch colour the document reports for it. SaveAddTextFormShot builds
 * the form on a blank document and saves a picture of it.
 */
#include "imageeditor/addtextform.h"

#include "filters/depth.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "platform/settings.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <span>

namespace imageeditor {

namespace {

const QString Section = QStringLiteral("AddText");

// Builds a QColor from the red, green and blue parts of the COLORREF; colourRef below packs a
// QColor back the same way, dropping alpha.
QColor screenColour(platform::COLORREF colour)
{
    return QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour));
}

platform::COLORREF colourRef(const QColor& colour)
{
    return platform::RGB(uint8_t(colour.red()), uint8_t(colour.green()), uint8_t(colour.blue()));
}

// The text before the first newline, or all of it when there is none; carriage returns are dropped
// so text with CR LF endings shows no stray character.
QString firstLine(const QString& text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    QString line = end < 0 ? text : text.left(end);
    line.remove(QLatin1Char('\r'));
    return line;
}

// The font as the text tool sets it: letters on or off, no smoothing.
QFont unsmoothed(QFont font)
{
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// FontPaintBox: the text's first line in its font and colour, on white, or
// on dark grey when the colour is too light to be seen on white.
class FontPreview : public QWidget {
public:
    explicit FontPreview(TAddTextForm& form) : QWidget(&form), m_form(form) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor ink = screenColour(m_form.colour());
        // Light ink gets a dark background: white ink has lightness 255, above 200, so it is drawn
        // on grey 64 rather than on white.
        painter.fillRect(rect(), ink.lightness() > 200 ? QColor(64, 64, 64) : QColor(Qt::white));
        painter.setPen(QColor(Qt::gray));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        const QFont font = unsmoothed(m_form.textFont());
        const QFontMetrics metrics(font);
        painter.setClipRect(rect().adjusted(1, 1, -1, -1));
        painter.setFont(font);
        painter.setPen(ink);
        // Centres one line of the font vertically: with the box 64 high and a line height of 28,
        // top is 18 and the baseline sits at 18 + ascent.
        const int top = (height() - metrics.height()) / 2;
        painter.drawText(QPoint(4, top + metrics.ascent()), firstLine(m_form.text()));
    }

private:
    TAddTextForm& m_form;
};

// A small square of the colour, for the colour button.
QIcon swatch(platform::COLORREF colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(screenColour(colour));
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

} // namespace

// For a picture with a colour table of 1 to 256 entries, the index filters::nearestEntry picks
// among those entries for the colour's red, green and blue; with no image or no such table, the
// colour's low 24 bits.
uint32_t ColourValueFor(const raster::TDibRecord& picture, platform::COLORREF colour)
{
    const int32_t count = raster::DibColorCount(picture);
    if (!picture.Bits || count <= 0 || count > 256)
        return colour & 0xFFFFFF;
    return uint32_t(filters::nearestEntry(std::span(picture.LogPal.palPalEntry, size_t(count)),
                                          platform::GetRValue(colour), platform::GetGValue(colour),
                                          platform::GetBValue(colour)));
}

// Shows a font chooser embedded as a plain widget without its own buttons, plus a colour button,
// in one dialog. font and colour are changed only when the user confirms, and the result says
// whether they did.
bool ChooseTextFont(QWidget* parent, QFont& font, platform::COLORREF& colour)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TextFontDialog"));
    dialog.setWindowTitle(QStringLiteral("Schriftart"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* chooser = new QFontDialog(&dialog);
    chooser->setObjectName(QStringLiteral("FontChooser"));
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    chooser->setSizeGripEnabled(false);
    QFont shown = font;
    // The dialog speaks in points.
    if (shown.pointSize() <= 0)
        shown.setPointSize(std::max(1, QFontInfo(font).pointSize()));
    chooser->setCurrentFont(shown);
    layout->addWidget(chooser);

    platform::COLORREF chosen = colour;
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Farbe:"), &dialog));
    auto* colourButton = new QPushButton(swatch(chosen), QStringLiteral("&Farbe w\u00e4hlen..."), &dialog);
    colourButton->setObjectName(QStringLiteral("FontColorBtn"));
    // The lambda holds chosen and colourButton by reference, which works because the dialog runs
    // and closes inside this function; cancelling the colour dialog keeps the previous choice.
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        QColorDialog colours(screenColour(chosen), &dialog);
        colours.setObjectName(QStringLiteral("ColorDialog"));
        colours.setWindowTitle(QStringLiteral("Farbe"));
        colours.setOption(QColorDialog::DontUseNativeDialog);
        if (platform::ExecDialog(colours) != QDialog::Accepted)
            return;
        chosen = colourRef(colours.currentColor());
        colourButton->setIcon(swatch(chosen));
    });
    colourRow->addWidget(colourButton);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (platform::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // Written back only after OK, so Cancel leaves both the font and the colour as they were.
    font = chooser->currentFont();
    colour = chosen;
    return true;
}

TAddTextForm::TAddTextForm(Document& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QStringLiteral("AddTextForm"));
    setWindowTitle(QStringLiteral("Text hinzuf\u00fcgen"));
    // Starts from the colour the document shows for its first colour.
    m_colour = doc.SwatchColour(doc.Col1);
    // Arial as this system resolves it, so the font dialog finds it in its
    // list of families.
    m_font = QFont(QFontInfo(QFont(QStringLiteral("Arial"))).family(), 24);
    // A saved font replaces the default only when its string parses; an empty or unreadable entry
    // keeps Arial 24.
    const QString kept = platform::Settings::readString(Section, QStringLiteral("Font"), QString());
    if (!kept.isEmpty()) {
        QFont font;
        if (font.fromString(kept))
            m_font = font;
    }

    auto* layout = new QVBoxLayout(this);
    TxtMemo = new QPlainTextEdit(this);
    TxtMemo->setObjectName(QStringLiteral("TxtMemo"));
    // "Test" is the text when none has been saved.
    TxtMemo->setPlainText(platform::Settings::readString(Section, QStringLiteral("Text"), QStringLiteral("Test")));
    TxtMemo->setMinimumSize(380, 110);
    layout->addWidget(TxtMemo, 1);

    auto* fontRow = new QHBoxLayout;
    SelFont = new QPushButton(QStringLiteral("Schriftart &w\u00e4hlen..."), this);
    SelFont->setObjectName(QStringLiteral("SelFont"));
    fontRow->addWidget(SelFont);
    FntLabel = new QLabel(this);
    FntLabel->setObjectName(QStringLiteral("FntLabel"));
    fontRow->addWidget(FntLabel, 1);
    layout->addLayout(fontRow);

    FontPaintBox = new FontPreview(*this);
    FontPaintBox->setObjectName(QStringLiteral("FontPaintBox"));
    FontPaintBox->setFixedHeight(64);
    layout->addWidget(FontPaintBox);

    auto* alignRow = new QHBoxLayout;
    Leftb = new QRadioButton(QStringLiteral("Linksb\u00fcndig"), this);
    Leftb->setObjectName(QStringLiteral("Leftb"));
    Zentr = new QRadioButton(QStringLiteral("Zentriert"), this);
    Zentr->setObjectName(QStringLiteral("Zentr"));
    Rightb = new QRadioButton(QStringLiteral("Rechtsb\u00fcndig"), this);
    Rightb->setObjectName(QStringLiteral("Rightb"));
    for (QRadioButton* button : {Leftb, Zentr, Rightb})
        alignRow->addWidget(button);
    alignRow->addStretch(1);
    layout->addLayout(alignRow);
    // Stored value 1 selects centred, 2 right-aligned and anything else, including a missing key,
    // left-aligned; remember() stores int(alignment()) under this key.
    switch (platform::Settings::readInteger(Section, QStringLiteral("Align"), 0)) {
    case 1:
        Zentr->setChecked(true);
        break;
    case 2:
        Rightb->setChecked(true);
        break;
    default:
        Leftb->setChecked(true);
        break;
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(SelFont, &QPushButton::clicked, this, [this] { SelFontClick(); });
    // The preview draws the memo's first line, so it is repainted on every edit.
    connect(TxtMemo, &QPlainTextEdit::textChanged, FontPaintBox, [this] { FontPaintBox->update(); });
    showFont();
    TxtMemo->setFocus();
}

QString TAddTextForm::text() const
{
    return TxtMemo->toPlainText();
}

void TAddTextForm::setTextFont(const QFont& font)
{
    m_font = font;
    showFont();
}

TextAlign TAddTextForm::alignment() const
{
    if (Zentr->isChecked())
        return TextAlign::Center;
    if (Rightb->isChecked())
        return TextAlign::Right;
    return TextAlign::Left;
}

// Works on copies of the font and colour, so a cancelled chooser changes neither the form nor the
// document's colour.
void TAddTextForm::SelFontClick()
{
    QFont font = m_font;
    platform::COLORREF colour = m_colour;
    if (!ChooseTextFont(this, font, colour))
        return;
    m_doc.setcol1(ColourValueFor(m_doc.Image, colour));
    // A palette picture shows the entry it got, not the colour asked for.
    m_colour = m_doc.SwatchColour(m_doc.Col1);
    setTextFont(font);
}

// Saves font, text and alignment under the keys the constructor reads.
void TAddTextForm::remember() const
{
    platform::Settings::writeString(Section, QStringLiteral("Font"), m_font.toString());
    platform::Settings::writeString(Section, QStringLiteral("Text"), text());
    platform::Settings::writeInteger(Section, QStringLiteral("Align"), int(alignment()));
}

void TAddTextForm::showFont()
{
    // A font sized in pixels has no point size (pointSize() is -1), so the size shown is the one
    // Qt resolves for it.
    const int size = m_font.pointSize() > 0 ? m_font.pointSize() : QFontInfo(m_font).pointSize();
    FntLabel->setText(m_font.family() + QStringLiteral(" ; Gr\u00f6\u00dfe:") + QString::number(size));
    FontPaintBox->update();
}

// Saves a PNG of the form as it opens on a blank 320 x 200 24-bit picture; false when the picture,
// the document or the file cannot be made.
bool SaveAddTextFormShot(const QString& path)
{
    raster::DibGuard picture;
    raster::newdib(picture.out(), 320, 200, 24, nullptr, 0);
    if (!picture)
        return false;
    Document doc;
    if (!doc.TakeImage(picture.get(), QStringLiteral("NONAME")))
        return false;
    // The guard lets the picture go only after TakeImage succeeded, so when the take fails the
    // guard still holds it.
    picture.release();
    TAddTextForm form(doc);
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
