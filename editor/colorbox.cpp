/*
 * Keeps a combo box of sixteen named colours, each with a swatch icon, and after them one entry
 * that opens the colour dialog. Each colour entry holds its value under kValueRole, while the last
 * entry is marked by kOtherRole instead. setColour shows a value without signals and adds an entry
 * named by its hex value when none has it; chosen handles the user's pick and is the only place
 * that emits colourChanged.
 */
#include "editor/colorbox.h"

#include <QColorDialog>
#include <QPixmap>
#include <QSignalBlocker>

namespace editor {

namespace {

using platform::COLORREF;
using platform::RGB;

struct NamedColour {
    const char16_t* name;
    COLORREF value;
};

// The sixteen colours of the standard palette.
const NamedColour kNamed[] = {
    {u"Schwarz", RGB(0x00, 0x00, 0x00)},        {u"Dunkelrot", RGB(0x80, 0x00, 0x00)},
    {u"Gr\u00fcn", RGB(0x00, 0x80, 0x00)},      {u"Oliv", RGB(0x80, 0x80, 0x00)},
    {u"Marineblau", RGB(0x00, 0x00, 0x80)},     {u"Violett", RGB(0x80, 0x00, 0x80)},
    {u"Petrol", RGB(0x00, 0x80, 0x80)},         {u"Grau", RGB(0x80, 0x80, 0x80)},
    {u"Silber", RGB(0xC0, 0xC0, 0xC0)},         {u"Rot", RGB(0xFF, 0x00, 0x00)},
    {u"Hellgr\u00fcn", RGB(0x00, 0xFF, 0x00)},  {u"Gelb", RGB(0xFF, 0xFF, 0x00)},
    {u"Blau", RGB(0x00, 0x00, 0xFF)},           {u"Fuchsie", RGB(0xFF, 0x00, 0xFF)},
    {u"T\u00fcrkis", RGB(0x00, 0xFF, 0xFF)},    {u"Wei\u00df", RGB(0xFF, 0xFF, 0xFF)},
};

QColor qcolour(COLORREF c)
{
    return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

QPixmap swatch(COLORREF c)
{
    QPixmap p(16, 12);
    p.fill(qcolour(c));
    return p;
}

const int kValueRole = Qt::UserRole;
const int kOtherRole = Qt::UserRole + 1;

} // namespace

ColorBox::ColorBox(const char* name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(QLatin1String(name));
    for (const NamedColour& c : kNamed)
        addColour(QString::fromUtf16(c.name), c.value, count());
    m_namedCount = count();
    addItem(QStringLiteral("Andere Farbe..."));
    setItemData(count() - 1, true, kOtherRole);
    setCurrentIndex(0);
    // activated fires only for the user's choice and not for setCurrentIndex, so setColour on its
    // own never reaches chosen.
    connect(this, &QComboBox::activated, this, &ColorBox::chosen);
}

int ColorBox::addColour(const QString& name, COLORREF value, int at)
{
    insertItem(at, QIcon(swatch(value)), name, QVariant::fromValue(uint(value)));
    return at;
}

int ColorBox::indexOf(COLORREF value) const
{
    // The other-colour entry has no value, which reads as 0; the role check keeps it from ever
    // matching.
    for (int i = 0; i < count(); ++i)
        if (!itemData(i, kOtherRole).toBool() && itemData(i, kValueRole).toUInt() == value)
            return i;
    return -1;
}

COLORREF ColorBox::colour() const
{
    return m_colour;
}

void ColorBox::setColour(COLORREF value)
{
    const QSignalBlocker blocker(this);
    // Only the low three bytes are kept: 0x12345678 is stored as 0x345678.
    m_colour = value & 0xFFFFFF;
    int i = indexOf(m_colour);
    if (i < 0) {
        // A colour without a name: listed before "Andere Farbe..." as its
        // value, the way the colour dialog writes it.
        const QColor c = qcolour(m_colour);
        // Inserted at count() - 1, just before the last entry, as "#RRGGBB"; a later call with the
        // same value finds this entry, so it is added only once.
        i = addColour(c.name(QColor::HexRgb).toUpper(), m_colour, count() - 1);
    }
    setCurrentIndex(i);
}

void ColorBox::chosen(int index)
{
    if (itemData(index, kOtherRole).toBool()) {
        const QColor c = QColorDialog::getColor(qcolour(m_colour), this, QStringLiteral("Farbe"));
        if (!c.isValid()) {
            // Cancelled: the box already shows the other-colour entry, so the colour it had is
            // selected again and nothing is emitted.
            setColour(m_colour);
            return;
        }
        setColour(RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())));
    } else {
        m_colour = itemData(index, kValueRole).toUInt();
    }
    emit colourChanged(m_colour);
}

} // namespace editor
