/*
 * Builds the two tab pages of tool options from combo boxes and spin boxes, each in a labelled row
 * widget named after its control. store writes every control's current value into the shared
 * ToolOptions on any change, and once at construction so the options start out matching the
 * controls' defaults. showFor hides rows and adds or removes the brush tab per tool from
 * OptionControlsFor's list of object names. The event filter on each spin box lets the picture's
 * shortcuts through unless that box is in the middle of a typed edit, which m_editing tracks. The
 * zoom list and the pattern button only call the optional callbacks.
 */
#include "imageeditor/toolpages.h"

#include "imageeditor/tooloptions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {

QComboBox* comboBox(const char* name, const QStringList& entries, int current)
{
    auto* box = new QComboBox;
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(entries);
    box->setCurrentIndex(current);
    return box;
}

QSpinBox* spinEdit(const char* name, int lo, int hi, int value)
{
    auto* edit = new QSpinBox;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(lo, hi);
    edit->setValue(value);
    return edit;
}

// Runs 16:1 down to 2:1, then 1:1, then 1:2 up to 1:16: 31 entries, so index 15, the constructor's
// choice, is 1:1.
QStringList zoomEntries()
{
    QStringList out;
    for (int n = 16; n >= 2; --n)
        out << QStringLiteral("%1:1").arg(n);
    out << QStringLiteral("1:1");
    for (int d = 2; d <= 16; ++d)
        out << QStringLiteral("1:%1").arg(d);
    return out;
}

} // namespace

ToolOptionPages::ToolOptionPages(ToolOptions& options, QWidget* parent) : QTabWidget(parent), m_options(options)
{
    setObjectName(QStringLiteral("ToolPages"));
    OptionsPage = new QWidget;
    OptionsPage->setObjectName(QStringLiteral("OptionsPage"));
    new QVBoxLayout(OptionsPage);
    BrushPage = new QWidget;
    BrushPage->setObjectName(QStringLiteral("BrushPage"));
    new QVBoxLayout(BrushPage);

    // The entries follow ShapeKind's order, since store casts the index straight to it.
    TypBox = comboBox("TypBox", {QStringLiteral("Rechteck"), QStringLiteral("Quadrat"), QStringLiteral("Ellipse"),
                                 QStringLiteral("Kreis")}, 0);
    StilBox = comboBox("StilBox", {QStringLiteral("Umrissen"), QStringLiteral("Gefüllt")}, 0);
    TolEdit = spinEdit("TolEdit", 0, 200, 25);
    BreitEdit = spinEdit("BreitEdit", 1, 100, 1);
    CloneBox = comboBox("CloneBox", {QStringLiteral("Ausgerichtet"), QStringLiteral("Nicht ausgerichtet")}, 0);
    RetouchBox = comboBox("RetouchBox", {QStringLiteral("Aufhellen"), QStringLiteral("Abdunkeln"),
                                         QStringLiteral("Mixen"), QStringLiteral("Verschmieren")}, 0);
    FillStyleBox = comboBox("FillStyleBox",
                            {QStringLiteral("Einheitliche Farbe"), QStringLiteral("Muster"),
                             QStringLiteral("Lineares Gefälle"), QStringLiteral("Rechteckiges Gefälle"),
                             QStringLiteral("Sonnenrad Gefälle"), QStringLiteral("Strahliges Gefälle")},
                            0);
    DirectBox = comboBox("DirectBox", {QStringLiteral("NW-SO"), QStringLiteral("N-S"), QStringLiteral("NO-SW"),
                                       QStringLiteral("O-W"), QStringLiteral("SO-NW"), QStringLiteral("S-N"),
                                       QStringLiteral("SW-NO"), QStringLiteral("W-O")}, 0);
    LoadPattBtn = new QPushButton(QStringLiteral("Muster &laden"));
    LoadPattBtn->setObjectName(QStringLiteral("LoadPattBtn"));
    // The window has no default button: Enter in a field only ends its edit.
    LoadPattBtn->setAutoDefault(false);
    ZoomBox = comboBox("ZoomBox", zoomEntries(), 15);

    addRow(OptionsPage, QStringLiteral("Form:"), TypBox);
    addRow(OptionsPage, QStringLiteral("Stil:"), StilBox);
    addRow(OptionsPage, QStringLiteral("Breite:"), BreitEdit);
    addRow(OptionsPage, QStringLiteral("Toleranz:"), TolEdit);
    addRow(OptionsPage, QStringLiteral("Klonen:"), CloneBox);
    addRow(OptionsPage, QStringLiteral("Retouch- Modus"), RetouchBox);
    addRow(OptionsPage, QStringLiteral("Füllung:"), FillStyleBox);
    addRow(OptionsPage, QStringLiteral("Richtung:"), DirectBox);
    addRow(OptionsPage, QString(), LoadPattBtn);
    addRow(OptionsPage, QStringLiteral("Zoom:"), ZoomBox);
    // The stretch after the last row keeps the rows packed at the top of the page.
    static_cast<QVBoxLayout*>(OptionsPage->layout())->addStretch(1);

    BrushTypBox = comboBox("BrushTypBox", brushPresetEntries(), 0);
    // Starts on "Kreis" (index 1); the order must follow BrushForm, since store casts the index to
    // it.
    FormBox = comboBox("FormBox", {QStringLiteral("Quadrat"), QStringLiteral("Kreis"), QStringLiteral("Quer1"),
                                   QStringLiteral("Quer2"), QStringLiteral("Horizontal"), QStringLiteral("Vertikal")}, 1);
    SizeEdit = spinEdit("SizeEdit", 1, 200, 7);
    HardEdit = spinEdit("HardEdit", 0, 100, 50);
    DensEdit = spinEdit("DensEdit", 1, 100, 100);
    OpaCityEdit = spinEdit("OpaCityEdit", 0, 100, 0);
    addRow(BrushPage, QStringLiteral("Pinsel:"), BrushTypBox);
    addRow(BrushPage, QStringLiteral("Form:"), FormBox);
    addRow(BrushPage, QStringLiteral("Größe:"), SizeEdit);
    addRow(BrushPage, QStringLiteral("Härte:"), HardEdit);
    addRow(BrushPage, QStringLiteral("Dichte:"), DensEdit);
    addRow(BrushPage, QStringLiteral("Transparenz:"), OpaCityEdit);
    static_cast<QVBoxLayout*>(BrushPage->layout())->addStretch(1);

    addTab(OptionsPage, QStringLiteral("Optionen"));
    addTab(BrushPage, QStringLiteral("Pinselspitze"));

    // Any change rewrites the whole ToolOptions, not just the changed field.
    for (QComboBox* box : {TypBox, StilBox, CloneBox, RetouchBox, FillStyleBox, DirectBox, FormBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { store(); });
    for (QSpinBox* edit : {TolEdit, BreitEdit, SizeEdit, HardEdit, DensEdit, OpaCityEdit}) {
        // With Qt's default keyboard tracking this fires on each typed digit, so the options
        // follow the field while the user types.
        connect(edit, &QSpinBox::valueChanged, this, [this] { store(); });
        // Typing starts an edit; Enter or leaving the field ends it.
        if (auto* line = edit->findChild<QLineEdit*>())
            connect(line, &QLineEdit::textEdited, this, [this, edit] { m_editing.insert(edit); });
        connect(edit, &QSpinBox::editingFinished, this, [this, edit] { m_editing.remove(edit); });
        // The filter sees the spin box itself as watched, the same object m_editing holds.
        edit->installEventFilter(this);
    }
    // A preset sets hardness, density and transparency through the spin boxes, whose valueChanged
    // then stores them; size and form stay as they are, and a name BrushPresetFor doesn't know
    // changes nothing.
    connect(BrushTypBox, &QComboBox::currentIndexChanged, this, [this] {
        if (const auto preset = BrushPresetFor(BrushTypBox->currentText())) {
            HardEdit->setValue(preset->hardness);
            DensEdit->setValue(preset->density);
            OpaCityEdit->setValue(preset->transparency);
        }
    });
    // activated fires only on the user's choice, not on setCurrentIndex, so setting the list from
    // code calls nothing back.
    connect(ZoomBox, &QComboBox::activated, this, [this](int index) {
        if (onZoomEntry)
            onZoomEntry(index);
    });
    connect(LoadPattBtn, &QPushButton::clicked, this, [this] {
        if (onLoadPattern)
            onLoadPattern();
    });
    store();
    // The pages start out showing the zoom tool's controls.
    showFor(ToolButton::ZoomBtn);
}

bool ToolOptionPages::eventFilter(QObject* watched, QEvent* event)
{
    // While a field is being typed in, its ShortcutOverride goes on unchanged, so the field keeps
    // Ctrl+Z and the others for its text.
    if (event->type() == QEvent::ShortcutOverride && !m_editing.contains(watched)) {
        // The picture's keys, which a field would take for its text.
        static const QKeyCombination pictureKeys[] = {
            Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_C, Qt::CTRL | Qt::Key_X,
            Qt::CTRL | Qt::Key_V, Qt::CTRL | Qt::Key_A, QKeyCombination(Qt::Key_Delete),
        };
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is stripped so that Delete on the numeric keypad matches too.
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        for (const QKeyCombination& k : pictureKeys)
            if (pressed == k) {
                // Not taken here: the window's shortcut runs.
                event->ignore();
                return true;
            }
    }
    return QTabWidget::eventFilter(watched, event);
}

void ToolOptionPages::addRow(QWidget* page, const QString& label, QWidget* control)
{
    auto* row = new QWidget(page);
    // showFor hides a control through this row, its parent, so every control it handles must be
    // added here first; hiding the row hides its label too.
    row->setObjectName(control->objectName() + QStringLiteral("Row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // A row without label text, like the pattern button's, holds only the control.
    if (!label.isEmpty()) {
        auto* text = new QLabel(label, row);
        text->setBuddy(control);
        text->setMinimumWidth(text->sizeHint().width());
        layout->addWidget(text);
    }
    layout->addWidget(control, 1);
    page->layout()->addWidget(row);
}

void ToolOptionPages::store()
{
    ToolOptions& o = m_options;
    o.Typ = ShapeKind(TypBox->currentIndex());
    // Index 1 is "Gefüllt"; any other index means outlined.
    o.Filled = StilBox->currentIndex() == 1;
    o.LineWidth = BreitEdit->value();
    o.FillStyleIndex = FillStyleBox->currentIndex();
    o.Direction = DirectBox->currentIndex();
    BrushOptions& b = o.Brush;
    b.Tolerance = TolEdit->value();
    // Index 0 is "Ausgerichtet".
    b.Aligned = CloneBox->currentIndex() == 0;
    b.Retouch = RetouchMode(RetouchBox->currentIndex());
    b.Form = BrushForm(FormBox->currentIndex());
    b.Size = SizeEdit->value();
    b.Hardness = HardEdit->value();
    b.Density = DensEdit->value();
    b.Transparency = OpaCityEdit->value();
}

void ToolOptionPages::showFor(ToolButton tool)
{
    const ToolOptionControls shown = OptionControlsFor(tool);
    // Controls are matched to OptionControlsFor's list by object name, so a renamed control would
    // simply stay hidden.
    for (QWidget* control : std::initializer_list<QWidget*>{TypBox, StilBox, TolEdit, BreitEdit, CloneBox, RetouchBox,
                                                            FillStyleBox, DirectBox, LoadPattBtn, ZoomBox})
        control->parentWidget()->setVisible(shown.controls.contains(control->objectName()));
    // indexOf gives -1 once the brush page is removed, so the tab is added or removed only when
    // its state changes; when added again it lands after "Optionen".
    const bool brushShown = indexOf(BrushPage) >= 0;
    if (shown.brushPage && !brushShown)
        addTab(BrushPage, QStringLiteral("Pinselspitze"));
    else if (!shown.brushPage && brushShown)
        removeTab(indexOf(BrushPage));
    // The page with something to set comes to the front.
    if (!shown.brushPage || !shown.controls.isEmpty())
        setCurrentWidget(OptionsPage);
    else
        setCurrentWidget(BrushPage);
}

} // namespace imageeditor
