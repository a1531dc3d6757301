/*
 * The settings page: a list of the slides with their times, buttons that move, remove, play and
 * add slides, a live preview, and three tabs of controls that edit the selected slides. Picking
 * rows loads the first selected slide into the controls (ChangeImageBox); a change of a control
 * writes its value into every selected slide through writeSelected. Both directions go through the
 * host's update guard. While ChangeImageBox loads the controls, the guard is set, so the change
 * signals they fire write nothing back. Moving and removing slides have the host rebuild the lists
 * from the document's new order. The preview pane reads the first selected row, the effect
 * checkbox and the selection through callbacks, so it always sees the current state.
 */
#include "editor/settingspage.h"

#include "editor/banner.h"
#include "editor/colorbox.h"
#include "editor/editorhost.h"
#include "editor/fontdialog.h"
#include "editor/previewpane.h"
#include "editor/slidelist.h"
#include "editor/udposform.h"
#include "editor/zoomviews.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/paths.h"
#include "show/picturestore.h"
#include "show/transitions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace editor {

using show::TSlideRecord;

namespace {

// A slide's Placement is an index into this list; loadControls shows a value out of range as the
// first entry.
const char16_t* const kPlacements[] = {
    u"Zentriert",  u"Links",       u"Oben",        u"Rechts",       u"Unten",
    u"Links/Oben", u"Rechts/Oben", u"Links/Unten", u"Rechts/Unten", u"Zuf\u00e4llig",
};

// TextPos gets these nine twice, the second time after "Schirm ", and then "Benutzerdefiniert", 19
// entries in all. A slide's TextPosition indexes that list.
const char16_t* const kTextPositions[] = {
    u"Oben links",  u"Oben zentriert",  u"Oben rechts", u"Mitte links", u"Mitte zentriert",
    u"Mitte rechts", u"Unten links",    u"Unten zentriert", u"Unten rechts",
};

// A slide's comment keeps CR LF line ends and the edit works with LF only, so "a\r\nb" is shown as
// "a\nb".
QString fromCrLf(const char* text)
{
    QString s = show::StringText(text);
    s.remove(QChar(13));
    return s;
}

QString toCrLf(QString text)
{
    // The CRs are removed first, so a line end that already was "\r\n" does not become "\r\r\n".
    text.remove(QChar(13));
    text.replace(QChar(10), QStringLiteral("\r\n"));
    return text;
}

// The icon the desktop shows for files of this name's kind.
QIcon fileIcon(const QString& name, const QStyle* style)
{
    // Cached by suffix for the whole run. A name without a dot uses the whole name, lower-cased,
    // as its key, since section(-1) then returns all of it.
    static std::map<QString, QIcon> icons;
    const QString suffix = name.section(QChar('.'), -1).toLower();
    auto it = icons.find(suffix);
    if (it != icons.end())
        return it->second;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // The theme's icon for the MIME type, then its generic icon, and the style's plain file icon
    // when the theme has neither.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = style->standardIcon(QStyle::SP_FileIcon);
    return icons.emplace(suffix, icon).first->second;
}

QLabel* label(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    return l;
}

} // namespace

SettingsPage::SettingsPage(EditorHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_show(host.document())
{
    setObjectName(QStringLiteral("SettingsPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Bild Einstellungen - Bild ausw\u00e4hlen und Einstellungen treffen"), this));

    auto* top = new QHBoxLayout;
    layout->addLayout(top, 1);

    ImageBox = new QTreeWidget(this);
    ImageBox->setObjectName(QStringLiteral("ImageBox"));
    ImageBox->setColumnCount(4);
    ImageBox->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Effekt"), QStringLiteral("Pause"),
                               QStringLiteral("Gesamt")});
    ImageBox->setRootIsDecorated(false);
    ImageBox->setUniformRowHeights(true);
    ImageBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ImageBox->setSelectionBehavior(QAbstractItemView::SelectRows);
    ImageBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ImageBox->setAllColumnsShowFocus(true);
    // The number columns as wide as their headings need.
    const int numberWidth = std::max(48, ImageBox->header()->fontMetrics().horizontalAdvance(QStringLiteral("Gesamt")) + 16);
    ImageBox->setColumnWidth(0, 140);
    for (int c = 1; c < 4; ++c)
        ImageBox->setColumnWidth(c, numberWidth);
    ImageBox->header()->setStretchLastSection(false);
    // Fixed, so every column fits without a horizontal bar. A 66-pixel number column gives 140 +
    // 198, plus the scroll bar, both frames and 4.
    ImageBox->setFixedWidth(140 + 3 * numberWidth + ImageBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                            2 * ImageBox->frameWidth() + 4);
    // The filter takes Enter to open the first selected slide's picture.
    ImageBox->installEventFilter(this);
    top->addWidget(ImageBox);

    auto* buttons = new QVBoxLayout;
    UpSBtn = MakeToolButton(this, "UpSBtn", QString(), QStyle::SP_ArrowUp,
                            QStringLiteral("Nach oben verschieben (umsortieren)"));
    DownSBtn = MakeToolButton(this, "DownSBtn", QString(), QStyle::SP_ArrowDown,
                              QStringLiteral("Nach unten verschieben (umsortieren)"));
    DelPic = MakeToolButton(this, "DelPic", QString(), QStyle::SP_TrashIcon, QStringLiteral("Bilder entfernen"));
    PlayBtn = MakeToolButton(this, "PlayBtn", QString(), QStyle::SP_MediaPlay, QStringLiteral("Show abspielen"));
    AddFilesBtn = MakeToolButton(this, "AddFilesBtn", QString(), QStyle::SP_FileDialogNewFolder,
                                 QStringLiteral("Bilder hinzuf\u00fcgen"));
    for (QToolButton* b : {UpSBtn, DownSBtn, DelPic, PlayBtn, AddFilesBtn}) {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(24, 24));
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    top->addLayout(buttons);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SettingTabs"));
    buildControls(tabs);

    m_preview = new SlidePreviewPane(
        m_show, [this] { return FirstSelected(); }, [this] { return PreviewFxCheck->isChecked(); }, this);
    m_preview->setObjectName(QStringLiteral("SlidePreview"));
    m_preview->setSelectedRows([this] { return SelectedRows(); });
    top->addWidget(m_preview, 1);
    // The controls take the height they need; the list and the preview the
    // rest.
    tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(tabs);

    connect(ImageBox, &QTreeWidget::itemSelectionChanged, this, &SettingsPage::ChangeImageBox);
    connect(ImageBox, &QTreeWidget::itemDoubleClicked, this, &SettingsPage::ImageBoxDblClick);
    connect(UpSBtn, &QToolButton::clicked, this, &SettingsPage::UpSBtnClick);
    connect(DownSBtn, &QToolButton::clicked, this, &SettingsPage::DownSBtnClick);
    connect(DelPic, &QToolButton::clicked, this, &SettingsPage::DelPicClick);
    connect(PlayBtn, &QToolButton::clicked, this, &SettingsPage::PlayBtnClicked);
    connect(AddFilesBtn, &QToolButton::clicked, this, &SettingsPage::AddFilesBtnClicked);

    // Loads the controls once at the start; with no row selected they start disabled.
    ChangeImageBox();
}

void SettingsPage::buildControls(QTabWidget* tabs)
{
    // "Bild": the transition, the times, the picture's place and the
    // background.
    auto* picture = new QWidget(tabs);
    picture->setObjectName(QStringLiteral("PicturePage"));
    auto* grid = new QGridLayout(picture);
    EffektList = new QComboBox(picture);
    EffektList->setObjectName(QStringLiteral("EffektList"));
    // The entries come in the order of transitionEffects, so a slide's Effect is an index into it.
    for (const show::TransitionEffect& effect : show::transitionEffects())
        EffektList->addItem(QString::fromUtf8(effect.label));
    EffektList->setMaxVisibleItems(20);
    PossList = new QComboBox(picture);
    PossList->setObjectName(QStringLiteral("PossList"));
    for (const char16_t* p : kPlacements)
        PossList->addItem(QString::fromUtf16(p));
    TransED = new QSpinBox(picture);
    TransED->setObjectName(QStringLiteral("TransED"));
    // 1 to 5000 ms for the transition and 1 to 600000 ms for the pause. A stored time outside its
    // range is shown clamped, and since loadControls runs under the guard the clamped value is not
    // written back.
    TransED->setRange(1, 5000);
    StopED = new QSpinBox(picture);
    StopED->setObjectName(QStringLiteral("StopED"));
    StopED->setRange(1, 600000);
    for (QSpinBox* box : {TransED, StopED}) {
        box->setSingleStep(100);
        box->setMinimumWidth(90);
    }
    BackColorBox = new ColorBox("BackColorBox", picture);
    SVerhCheck = new QCheckBox(QStringLiteral("Seitenverh\u00e4ltnis beibehalten"), picture);
    SVerhCheck->setObjectName(QStringLiteral("SVerhCheck"));
    Showpic = new QCheckBox(QStringLiteral("Bild anzeigen"), picture);
    Showpic->setObjectName(QStringLiteral("Showpic"));
    CollageCheck = new QCheckBox(QStringLiteral("Collage (mehrere Bilder in einem Dia)"), picture);
    CollageCheck->setObjectName(QStringLiteral("CollageCheck"));
    PreviewFxCheck = new QCheckBox(QStringLiteral("Automatische Vorschau des Effekts"), picture);
    PreviewFxCheck->setObjectName(QStringLiteral("PreviewFxCheck"));
    PreviewFxCheck->setChecked(true);
    // The zoom: its two views are set in the preview.
    ZoomCheck = new QCheckBox(QStringLiteral("Zoomen (Ken Burns)"), picture);
    ZoomCheck->setObjectName(QStringLiteral("ZoomCheck"));
    ZoomCheck->setToolTip(QStringLiteral("Das Bild f\u00e4hrt w\u00e4hrend der Pause vom Ausschnitt \"Anfang\" "
                                         "zum Ausschnitt \"Ende\"; beide in der Vorschau ziehen"));
    ZoomEasingList = new QComboBox(picture);
    ZoomEasingList->setObjectName(QStringLiteral("ZoomEasingList"));
    ZoomEasingList->addItem(QStringLiteral("Gleichm\u00e4\u00dfig"));
    ZoomEasingList->addItem(QStringLiteral("Weich"));
    KenBurnsBtn = new QToolButton(picture);
    KenBurnsBtn->setObjectName(QStringLiteral("KenBurnsBtn"));
    KenBurnsBtn->setText(QStringLiteral("Ken Burns automatisch..."));
    KenBurnsBtn->setToolTip(QStringLiteral("Gibt den gew\u00e4hlten Dias einen sanften Zoom zur Stelle mit den "
                                           "meisten Einzelheiten, abwechselnd hinein und hinaus"));

    grid->addWidget(label(QStringLiteral("Umwandlungseffekt:"), picture), 0, 0);
    grid->addWidget(EffektList, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("Dauer der Umwandlung:"), picture), 1, 0);
    grid->addWidget(TransED, 1, 1);
    grid->addWidget(label(QStringLiteral("Millisekunden"), picture), 1, 2);
    grid->addWidget(label(QStringLiteral("Dauer der Pause:"), picture), 2, 0);
    grid->addWidget(StopED, 2, 1);
    grid->addWidget(label(QStringLiteral("Millisekunden"), picture), 2, 2);
    grid->addWidget(label(QStringLiteral("Positionierung des Bildes:"), picture), 0, 3);
    grid->addWidget(PossList, 0, 4);
    grid->addWidget(label(QStringLiteral("Hintergrundfarbe:"), picture), 1, 3);
    grid->addWidget(BackColorBox, 1, 4);
    grid->addWidget(SVerhCheck, 2, 3, 1, 2);
    grid->addWidget(Showpic, 0, 5);
    grid->addWidget(CollageCheck, 1, 5);
    grid->addWidget(PreviewFxCheck, 2, 5);
    grid->addWidget(ZoomCheck, 3, 0);
    grid->addWidget(ZoomEasingList, 3, 1, 1, 2);
    grid->addWidget(KenBurnsBtn, 3, 3, 1, 2);
    grid->setColumnStretch(6, 1);
    tabs->addTab(picture, QStringLiteral("Bild"));

    // "Kommentar".
    auto* comment = new QWidget(tabs);
    comment->setObjectName(QStringLiteral("CommentPage"));
    auto* commentGrid = new QGridLayout(comment);
    ShowComment = new QCheckBox(QStringLiteral("Kommentar anzeigen"), comment);
    ShowComment->setObjectName(QStringLiteral("ShowComment"));
    ComMemo = new QPlainTextEdit(comment);
    ComMemo->setObjectName(QStringLiteral("ComMemo"));
    ComMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ComMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ComMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ComMemo->setTabChangesFocus(true);
    // High enough for four lines of the memo's font plus room for its horizontal bar.
    ComMemo->setFixedHeight(ComMemo->fontMetrics().lineSpacing() * 4 + 24);
    BorderColorBox = new ColorBox("BorderColorBox", comment);
    BorderCheck = new QCheckBox(QStringLiteral("Textumrandung"), comment);
    BorderCheck->setObjectName(QStringLiteral("BorderCheck"));
    FontBtn = new QToolButton(comment);
    FontBtn->setObjectName(QStringLiteral("FontBtn"));
    FontBtn->setText(QStringLiteral("Schriftart..."));
    TextPos = new QComboBox(comment);
    TextPos->setObjectName(QStringLiteral("TextPos"));
    for (const char16_t* p : kTextPositions)
        TextPos->addItem(QString::fromUtf16(p));
    for (const char16_t* p : kTextPositions)
        TextPos->addItem(QStringLiteral("Schirm ") + QString::fromUtf16(p));
    TextPos->addItem(QStringLiteral("Benutzerdefiniert"));
    // 19 visible entries show the whole list without scrolling.
    TextPos->setMaxVisibleItems(19);
    UserTextBtn = new QToolButton(comment);
    UserTextBtn->setObjectName(QStringLiteral("UserTextBtn"));
    UserTextBtn->setText(QStringLiteral("Benutzerdefinierte Position..."));
    commentGrid->addWidget(ShowComment, 0, 0);
    commentGrid->addWidget(ComMemo, 1, 0, 3, 1);
    commentGrid->addWidget(label(QStringLiteral("Position:"), comment), 0, 1);
    commentGrid->addWidget(TextPos, 0, 2);
    commentGrid->addWidget(UserTextBtn, 1, 2);
    commentGrid->addWidget(FontBtn, 2, 2);
    commentGrid->addWidget(BorderCheck, 0, 3);
    commentGrid->addWidget(label(QStringLiteral("Umrandungsfarbe:"), comment), 1, 3);
    commentGrid->addWidget(BorderColorBox, 2, 3);
    commentGrid->setColumnStretch(0, 1);
    tabs->addTab(comment, QStringLiteral("Kommentar"));

    // "Sound".
    auto* sound = new QWidget(tabs);
    sound->setObjectName(QStringLiteral("SoundPage"));
    auto* soundGrid = new QGridLayout(sound);
    QHBoxLayout* soundFile =
        MakeFileBox(sound, "SoundF", QStringLiteral("Sounddatei w\u00e4hlen"), SoundF, SoundFBtn);
    StopSoundcheck = new QRadioButton(QStringLiteral("Sound stoppen, bei n\u00e4chstem Bild"), sound);
    StopSoundcheck->setObjectName(QStringLiteral("StopSoundcheck"));
    SoundWeiter = new QRadioButton(QStringLiteral("Sound weiterlaufen lassen"), sound);
    SoundWeiter->setObjectName(QStringLiteral("SoundWeiter"));
    soundGrid->addWidget(label(QStringLiteral("Sounddatei:"), sound), 0, 0);
    soundGrid->addLayout(soundFile, 0, 1, 1, 2);
    soundGrid->addWidget(StopSoundcheck, 1, 1);
    soundGrid->addWidget(SoundWeiter, 2, 1);
    soundGrid->setColumnStretch(1, 1);
    soundGrid->setRowStretch(3, 1);
    tabs->addTab(sound, QStringLiteral("Sound"));

    // These are enabled and disabled together by setControlsEnabled. CollageCheck is not in the
    // list, so it stays enabled when no row is selected.
    m_settingControls = {EffektList, PossList, SVerhCheck, ZoomCheck, ZoomEasingList, KenBurnsBtn, Showpic,
                         PreviewFxCheck, TransED, StopED,
                         BackColorBox, ShowComment, ComMemo, BorderColorBox, BorderCheck, TextPos,
                         SoundF, SoundFBtn, StopSoundcheck, SoundWeiter, FontBtn, UserTextBtn};

    // Combo boxes and spin boxes signal on changes made by code too, such as loadControls; the
    // handlers rely on the update guard for those.
    connect(EffektList, &QComboBox::currentIndexChanged, this, &SettingsPage::EffektListChange);
    connect(PossList, &QComboBox::currentIndexChanged, this, &SettingsPage::PossListChange);
    connect(TextPos, &QComboBox::currentIndexChanged, this, &SettingsPage::TextPosChange);
    connect(TransED, &QSpinBox::valueChanged, this, &SettingsPage::TransEDChange);
    connect(StopED, &QSpinBox::valueChanged, this, &SettingsPage::StopEDChange);
    // clicked fires only on a user's click, not on setChecked, so loadControls never calls these
    // checkbox handlers.
    connect(SVerhCheck, &QCheckBox::clicked, this, &SettingsPage::SVerhCheckClick);
    connect(ZoomCheck, &QCheckBox::clicked, this, &SettingsPage::ZoomCheckClick);
    connect(ZoomEasingList, &QComboBox::currentIndexChanged, this, &SettingsPage::ZoomEasingListChange);
    connect(KenBurnsBtn, &QToolButton::clicked, this, &SettingsPage::KenBurnsBtnClick);
    connect(Showpic, &QCheckBox::clicked, this, &SettingsPage::ShowpicClick);
    connect(CollageCheck, &QCheckBox::clicked, this, &SettingsPage::CollageCheckClick);
    connect(ShowComment, &QCheckBox::clicked, this, &SettingsPage::ShowCommentClick);
    connect(BorderCheck, &QCheckBox::clicked, this, &SettingsPage::BorderCheckClick);
    connect(BackColorBox, &ColorBox::colourChanged, this, &SettingsPage::BackColorBoxChange);
    connect(BorderColorBox, &ColorBox::colourChanged, this, &SettingsPage::BorderColorBoxChange);
    // textChanged also fires on setPlainText and clear; those happen only under the guard, so
    // writeSelected ignores them.
    connect(ComMemo, &QPlainTextEdit::textChanged, this, &SettingsPage::ComMemoChange);
    connect(SoundF, &QLineEdit::textChanged, this, &SettingsPage::SoundFChange);
    connect(SoundFBtn, &QToolButton::clicked, this, &SettingsPage::SoundFBtnClick);
    connect(StopSoundcheck, &QRadioButton::clicked, this, &SettingsPage::StopSoundcheckClick);
    connect(SoundWeiter, &QRadioButton::clicked, this, &SettingsPage::StopSoundcheckClick);
    connect(FontBtn, &QToolButton::clicked, this, &SettingsPage::FontBtnClick);
    connect(UserTextBtn, &QToolButton::clicked, this, &SettingsPage::UserTextBtnClick);
}

TSlideRecord* SettingsPage::slideAt(int row) const
{
    // An unselected row (-1) or one beyond the slides gives null.
    if (row < 0 || uint32_t(row) >= m_show.Slides.Count())
        return nullptr;
    return m_show.slide(uint32_t(row));
}

std::vector<int> SettingsPage::SelectedRows() const
{
    // The rows come out in ascending order; writers and RemoveSlides receive them so.
    std::vector<int> rows;
    for (int i = 0; i < ImageBox->topLevelItemCount(); ++i)
        if (ImageBox->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

int SettingsPage::FirstSelected() const
{
    for (int i = 0; i < ImageBox->topLevelItemCount(); ++i)
        if (ImageBox->topLevelItem(i)->isSelected())
            return i;
    return -1;
}

void SettingsPage::FillImageBox()
{
    // Drawn once, when all rows are in.
    ImageBox->setUpdatesEnabled(false);
    {
        // Blocked, so clearing and filling the list never fires itemSelectionChanged and
        // ChangeImageBox.
        const QSignalBlocker blocker(ImageBox);
        ImageBox->clear();
        QList<QTreeWidgetItem*> items;
        for (const SlideRow& row : SlideRows(m_show.Slides)) {
            auto* item = new QTreeWidgetItem({row.Name, row.Effect, row.Pause, row.Total});
            item->setIcon(0, fileIcon(row.Name, style()));
            for (int c = 1; c < 4; ++c)
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        ImageBox->addTopLevelItems(items);
    }
    ImageBox->setUpdatesEnabled(true);
}

void SettingsPage::SelectRow(int row)
{
    // A row out of range changes nothing. Signals are blocked either way, so the caller must load
    // the controls itself.
    if (QTreeWidgetItem* item = ImageBox->topLevelItem(row)) {
        const QSignalBlocker blocker(ImageBox);
        ImageBox->clearSelection();
        item->setSelected(true);
        // NoUpdate moves the current item without touching the selection just made.
        ImageBox->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

void SettingsPage::SelectRows(const std::vector<int>& rows)
{
    const QSignalBlocker blocker(ImageBox);
    ImageBox->clearSelection();
    QTreeWidgetItem* current = nullptr;
    for (const int row : rows) {
        if (QTreeWidgetItem* item = ImageBox->topLevelItem(row)) {
            item->setSelected(true);
            if (!current)
                current = item;
        }
    }
    if (current)
        ImageBox->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

void SettingsPage::UpdateListBoxTimes()
{
    // Only the text of the time columns is renewed, so the selection and the scroll position stay.
    // The loop stops at the shorter of the list and the slides.
    const std::vector<SlideRow> rows = SlideRows(m_show.Slides);
    for (int i = 0; i < ImageBox->topLevelItemCount() && size_t(i) < rows.size(); ++i) {
        QTreeWidgetItem* item = ImageBox->topLevelItem(i);
        item->setText(1, rows[size_t(i)].Effect);
        item->setText(2, rows[size_t(i)].Pause);
        item->setText(3, rows[size_t(i)].Total);
    }
}

void SettingsPage::setControlsEnabled(bool enabled)
{
    for (QWidget* w : m_settingControls)
        w->setEnabled(enabled);
}

void SettingsPage::loadControls(const TSlideRecord& s)
{
    // Values out of a combo's range are shown as its first entry.
    EffektList->setCurrentIndex(s.Effect >= 0 && s.Effect < EffektList->count() ? s.Effect : 0);
    PossList->setCurrentIndex(s.Placement >= 0 && s.Placement < PossList->count() ? s.Placement : 0);
    TextPos->setCurrentIndex(s.TextPosition >= 0 && s.TextPosition < TextPos->count() ? s.TextPosition : 0);
    SVerhCheck->setChecked(s.KeepAspect == 1);
    ZoomCheck->setChecked(s.ZoomOn == 1);
    // Any easing other than the smooth one is shown as the first entry.
    ZoomEasingList->setCurrentIndex(s.ZoomEasing == show::zeSmooth ? 1 : 0);
    Showpic->setChecked(s.PictureVisible == 1);
    CollageCheck->setChecked(s.CollageMember == 1);
    TransED->setValue(s.TransTime);
    StopED->setValue(s.PauseTime);
    BackColorBox->setColour(s.BackColor);
    ShowComment->setChecked(s.CommentVisible == 1);
    const QString comment = fromCrLf(s.Comment);
    // Equal text is left alone, so the cursor keeps its place.
    if (ComMemo->toPlainText() != comment)
        ComMemo->setPlainText(comment);
    BorderColorBox->setColour(s.BorderColor);
    BorderCheck->setChecked(s.TextBorder == 1);
    SoundF->setText(show::StringText(s.SoundFile));
    // A SoundMode other than 0 or 1 leaves the radio buttons as they were.
    if (s.SoundMode == 0)
        StopSoundcheck->setChecked(true);
    else if (s.SoundMode == 1)
        SoundWeiter->setChecked(true);
}

void SettingsPage::ChangeImageBox()
{
    // Loading the controls fires their change signals, whose handlers may call back here; the
    // guard stops that re-entry and also stops them writing.
    if (m_host.UpdateGuard())
        return;
    m_host.SetUpdateGuard(true);
    const int first = FirstSelected();
    if (TSlideRecord* slide = slideAt(first)) {
        // The document marks the first selected slide before the preview starts on it.
        m_show.Slides.Select(first);
        m_preview->StartPreView();
        setControlsEnabled(true);
        loadControls(*slide);
    } else {
        // With nothing selected the controls are disabled and the two text fields emptied, under
        // the guard, so no slide is written.
        setControlsEnabled(false);
        ComMemo->clear();
        SoundF->clear();
    }
    // Repainted in both cases, so the preview matches the new selection or shows that none is
    // selected.
    m_preview->Repaint();
    m_host.SetUpdateGuard(false);
}

void SettingsPage::writeSelected(const std::function<void(TSlideRecord&)>& write)
{
    // While the controls are being loaded, nothing is written. Otherwise each selected row's slide
    // gets the value.
    if (m_host.UpdateGuard())
        return;
    ForEachSlide(m_show, SelectedRows(), write);
}

void SettingsPage::EffektListChange()
{
    const int effect = EffektList->currentIndex();
    // The guard is checked before the preview restarts, so loading the controls does not start a
    // second preview.
    if (m_host.UpdateGuard())
        return;
    writeSelected([&](TSlideRecord& s) { s.Effect = effect; });
    m_show.Slides.Select(FirstSelected());
    m_preview->StartPreView();
}

void SettingsPage::TransEDChange()
{
    const int value = TransED->value();
    // Times written only when not loading; the list's times are renewed either way.
    if (!m_host.UpdateGuard()) {
        writeSelected([&](TSlideRecord& s) { s.TransTime = value; });
        m_show.Slides.Select(FirstSelected());
        m_preview->StartPreView();
    }
    // The "Gesamt" column depends on the transition time, so the list's times are renewed.
    UpdateListBoxTimes();
}

void SettingsPage::StopEDChange()
{
    const int value = StopED->value();
    writeSelected([&](TSlideRecord& s) { s.PauseTime = value; });
    UpdateListBoxTimes();
}

void SettingsPage::PossListChange()
{
    const int value = PossList->currentIndex();
    writeSelected([&](TSlideRecord& s) { s.Placement = value; });
    m_preview->Repaint();
}

void SettingsPage::SVerhCheckClick()
{
    const uint8_t value = SVerhCheck->isChecked() ? 1 : 0;
    writeSelected([&](TSlideRecord& s) { s.KeepAspect = value; });
    m_preview->Repaint();
}

void SettingsPage::ZoomCheckClick()
{
    const bool on = ZoomCheck->isChecked();
    writeSelected([&](TSlideRecord& s) {
        s.ZoomOn = on ? 1 : 0;
        // Turned on for the first time: from the whole picture to its
        // middle.
        if (on && s.ZoomStart == show::TZoomRect{} && s.ZoomEnd == show::TZoomRect{}) {
            s.ZoomStart = WholePicture();
            s.ZoomEnd = MiddleOfPicture();
        }
    });
    // Turning the zoom on plays it at once; turning it off only repaints.
    if (on)
        m_preview->playZoom();
    m_preview->Repaint();
}

void SettingsPage::ZoomEasingListChange()
{
    // Entry 1 is smooth and every other entry linear, the same mapping loadControls uses the other
    // way round.
    const uint8_t easing = ZoomEasingList->currentIndex() == 1 ? show::zeSmooth : show::zeLinear;
    writeSelected([&](TSlideRecord& s) { s.ZoomEasing = easing; });
    // While the controls are being loaded, the zoom is not played again.
    if (!m_host.UpdateGuard()) {
        m_preview->playZoom();
        m_preview->Repaint();
    }
}

// Every selected slide with a picture gets a zoom towards its detail, in
// and out in turn; the views can then be dragged as any.
void SettingsPage::KenBurnsBtnClick()
{
    if (m_host.UpdateGuard())
        return;
    // Counts only slides with a picture, so the alternation in and out runs over those: the first
    // is given 0, the next 1, and so on.
    int turn = 0;
    for (int row : SelectedRows()) {
        TSlideRecord* s = slideAt(row);
        if (!s || !show::HasPicture(*s))
            continue;
        // A small copy holds all the detail the choice looks at.
        const show::PictureHold small = show::ScreenPicture(s->Picture, 320, 240);
        show::TZoomRect start{}, end{};
        ChooseZoom(small ? small.dib() : raster::TDibRecord{}, turn++, start, end);
        s->ZoomOn = 1;
        s->ZoomStart = start;
        s->ZoomEnd = end;
    }
    // Reloads the controls, so ZoomCheck shows the new state of the first selected slide.
    ChangeImageBox();
}

void SettingsPage::ShowpicClick()
{
    const uint8_t value = Showpic->isChecked() ? 1 : 0;
    writeSelected([&](TSlideRecord& s) { s.PictureVisible = value; });
}

void SettingsPage::CollageCheckClick()
{
    const uint8_t value = CollageCheck->isChecked() ? 1 : 0;
    writeSelected([&](TSlideRecord& s) { s.CollageMember = value; });
    UpdateListBoxTimes();
    m_preview->Repaint();
}

void SettingsPage::BackColorBoxChange()
{
    const platform::COLORREF value = BackColorBox->colour();
    writeSelected([&](TSlideRecord& s) { s.BackColor = value; });
    m_preview->Repaint();
}

void SettingsPage::ShowCommentClick()
{
    const uint8_t value = ShowComment->isChecked() ? 1 : 0;
    writeSelected([&](TSlideRecord& s) { s.CommentVisible = value; });
    m_preview->Repaint();
}

void SettingsPage::ComMemoChange()
{
    const QString text = toCrLf(ComMemo->toPlainText());
    writeSelected([&](TSlideRecord& s) { show::SetString(s.Comment, text); });
    m_preview->Repaint();
}

void SettingsPage::BorderColorBoxChange()
{
    const platform::COLORREF value = BorderColorBox->colour();
    writeSelected([&](TSlideRecord& s) { s.BorderColor = value; });
    m_preview->Repaint();
}

void SettingsPage::BorderCheckClick()
{
    const uint8_t value = BorderCheck->isChecked() ? 1 : 0;
    writeSelected([&](TSlideRecord& s) { s.TextBorder = value; });
    m_preview->Repaint();
}

void SettingsPage::TextPosChange()
{
    const int value = TextPos->currentIndex();
    writeSelected([&](TSlideRecord& s) { s.TextPosition = value; });
    m_preview->Repaint();
}

void SettingsPage::SoundFChange()
{
    const QString value = SoundF->text();
    writeSelected([&](TSlideRecord& s) { show::SetString(s.SoundFile, value); });
}

void SettingsPage::StopSoundcheckClick()
{
    // Both radio buttons call this; a click that leaves neither checked writes nothing.
    if (!StopSoundcheck->isChecked() && !SoundWeiter->isChecked())
        return;
    // Stop gives 0 and Weiter 1, the values loadControls reads back.
    const int32_t value = StopSoundcheck->isChecked() ? 0 : 1;
    writeSelected([&](TSlideRecord& s) { s.SoundMode = value; });
}

void SettingsPage::SoundFBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("MP3/WAV/MID-Dateien (*.mp3;*.wav;*.mid)|*.mp3;*.wav;*.mid");
    options.defaultExt = QStringLiteral("wav");
    // The dialog opens in the folder of the file already named.
    options.folder = platform::ExtractFilePath(SoundF->text());
    options.fileKind = platform::FileKind::Sounds;
    const QString file = platform::GetOpenFileName(this, options);
    // A cancelled dialog gives an empty name and leaves the field alone. setText fires
    // textChanged, which writes the name into the selected slides.
    if (!file.isEmpty())
        SoundF->setText(file);
}

void SettingsPage::FontBtnClick()
{
    const TSlideRecord* first = slideAt(FirstSelected());
    if (!first)
        return;
    // The first selected slide's font is the starting point; a slide without one starts from a
    // default TSlideFont.
    show::TSlideFont font = first->Font ? *first->Font : show::TSlideFont();
    if (ChooseSlideFont(this, font)) {
        // Goes through ForEachSlide directly, not writeSelected, so the update guard is not
        // checked. Slides with a font get the chosen one copied in, and slides without one get a
        // new one.
        ForEachSlide(m_show, SelectedRows(), [&](TSlideRecord& s) {
            if (s.Font)
                *s.Font = font;
            else
                s.Font = new show::TSlideFont(font);
        });
    }
    m_preview->Repaint();
}

void SettingsPage::UserTextBtnClick()
{
    const TSlideRecord* first = slideAt(FirstSelected());
    if (!first)
        return;
    TUDPosForm form(this);
    // X may be 0 to 95; Y keeps the range the form gives it.
    form.RxSpinEdit1->setRange(0, 95);
    form.RxSpinEdit1->setValue(first->UserTextX);
    form.RxSpinEdit2->setValue(first->UserTextY);
    // Only an accepted dialog writes; on cancel the slides keep their positions.
    if (platform::ExecDialog(form) == QDialog::Accepted) {
        const int32_t x = form.RxSpinEdit1->value();
        const int32_t y = form.RxSpinEdit2->value();
        ForEachSlide(m_show, SelectedRows(), [&](TSlideRecord& s) {
            s.UserTextX = x;
            s.UserTextY = y;
        });
    }
    m_preview->Repaint();
}

void SettingsPage::moveRow(int from, int to)
{
    // Both lists of slides are built anew from the slides' new order, so
    // "Bilder hinzufügen" never acts on a row that now names another
    // slide. The selection moves with the slide; the other selected rows
    // keep theirs.
    std::vector<int> rows = SelectedRows();
    // The moved slide's old row is replaced by its new one: rows {3, 5} with row 3 moved up become
    // {2, 5}.
    std::replace(rows.begin(), rows.end(), from, to);
    m_host.UpdateListBox();
    {
        const QSignalBlocker blocker(ImageBox);
        ImageBox->clearSelection();
        for (int row : rows)
            if (QTreeWidgetItem* item = ImageBox->topLevelItem(row))
                item->setSelected(true);
        // The moved slide becomes the current item and is scrolled into view.
        ImageBox->setCurrentItem(ImageBox->topLevelItem(to), 0, QItemSelectionModel::NoUpdate);
    }
    ImageBox->scrollToItem(ImageBox->topLevelItem(to));
    // Loads the controls for the first selected slide in its new place.
    ChangeImageBox();
}

void SettingsPage::UpSBtnClick()
{
    const int i = FirstSelected();
    // The list is rebuilt only when the document really moved the slide.
    if (MoveSlideUp(m_show, i))
        moveRow(i, i - 1);
}

void SettingsPage::DownSBtnClick()
{
    const int i = FirstSelected();
    if (MoveSlideDown(m_show, i))
        moveRow(i, i + 1);
}

void SettingsPage::DelPicClick()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    const int first = rows.front();
    // Every selected slide is removed in one go; the rows are in ascending order.
    RemoveSlides(m_show, rows);
    m_host.UpdateListBox();
    // The row at the first removed place now holds the next slide and is selected. When the
    // removed slides were at the end there is no such row and nothing is selected.
    if (first < ImageBox->topLevelItemCount()) {
        ImageBox->topLevelItem(0)->setSelected(false);
        ImageBox->topLevelItem(first)->setSelected(true);
        ImageBox->setCurrentItem(ImageBox->topLevelItem(first), 0, QItemSelectionModel::NoUpdate);
    }
}

void SettingsPage::editFirstSelected()
{
    const int first = FirstSelected();
    if (!slideAt(first))
        return;
    // EditSlidePicture takes the slide number counted from 0, as the list's rows do; the preview
    // is repainted afterwards.
    m_host.EditSlidePicture(first);
    m_preview->Repaint();
}

void SettingsPage::ImageBoxDblClick()
{
    editFirstSelected();
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    // ImageBoxKeyDown: Enter edits the first selected slide's picture; the
    // list itself selects all rows on Ctrl+A and moves with the arrows,
    // and every change of the selection loads the controls again.
    if (watched == ImageBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter is consumed; every other key goes on to the list.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            editFirstSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace editor
