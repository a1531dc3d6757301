#include "show/showform.h"

#include "platform/clock.h"
#include "raster/rasterio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace show {

// The paint box: shows the last frame the show presented, unscaled at the
// top-left corner, on black. The frame is composed in the screen's device
// pixels and carries the screen's pixel ratio, so it lands pixel for pixel
// on a high-resolution screen as well.
class ShowPaintBox : public QWidget {
public:
    explicit ShowPaintBox(const ScreenFrame& frame, QWidget* parent) : QWidget(parent), m_frame(frame)
    {
        setObjectName(QStringLiteral("ShowPaintBox1"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Called after every change of the box's size.
    std::function<void()> resized;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (resized)
            resized();
    }

    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect frame = m_frame.isNull() ? QRect() : QRect(QPoint(0, 0), m_frame.logicalSize());
        for (const QRect& r : event->region() - frame)
            painter.fillRect(r, Qt::black);
        const QRegion shown = event->region() & frame;
        if (shown.isEmpty())
            return;
        QPoint offset;
        int scale = 1;
        if (QImage* target = windowImage(painter, offset, scale))
            m_frame.copyTo(*target, offset, scale == 1 ? shown : scaled(shown, scale));
        else
            painter.drawImage(0, 0, m_frame.image());
    }

private:
    static QRegion scaled(const QRegion& region, int scale)
    {
        QRegion out;
        for (const QRect& r : region)
            out += QRect(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
        return out;
    }

    // The window's own image the painter paints into, where the frame can
    // be copied into it as it is (at offset, in the image's pixels): a 4K
    // frame is 33 MB, which the painter copies on one core and the frame on
    // all of them. On a screen with a whole scale factor (a 4K screen at
    // 200 %) the window's units are scale pixels each, and the frame, made
    // in the screen's pixels, lands on them one to one all the same.
    QImage* windowImage(QPainter& painter, QPoint& offset, int& scale) const
    {
        QPaintEngine* engine = painter.paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image)
            return nullptr;
        auto* target = static_cast<QImage*>(device);
        const QImage::Format format = target->format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
            format != QImage::Format_ARGB32_Premultiplied)
            return nullptr;
        const qreal ratio = m_frame.devicePixelRatio();
        if (ratio < 1.0 || ratio != std::round(ratio) || target->devicePixelRatio() != ratio)
            return nullptr;
        const QTransform transform = painter.deviceTransform();
        if (transform.type() > QTransform::TxScale || transform.m11() != ratio || transform.m22() != ratio ||
            transform.dx() != std::round(transform.dx()) || transform.dy() != std::round(transform.dy()))
            return nullptr;
        offset = QPoint(int(transform.dx()), int(transform.dy()));
        scale = int(ratio);
        return target;
    }

    const ScreenFrame& m_frame;
};

namespace {

// The window's place and size as designed.
constexpr QPoint kDesignedPos(192, 114);
constexpr QSize kDesignedSize(696, 480);

// The play bar is black like the show around it; its symbols are drawn
// light so they stand out, and dim grey while their button is disabled.
constexpr QRgb kBarSymbol = 0xF0F0F0;
constexpr QRgb kBarSymbolDisabled = 0x5C5C5C;

// The style's symbol in one colour, its shape (the alpha) kept.
QPixmap tinted(const QIcon& icon, int size, qreal ratio, QColor colour)
{
    QImage image = icon.pixmap(QSize(size, size), ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

QIcon barIcon(const QStyle* style, QStyle::StandardPixmap which)
{
    const QIcon standard = style->standardIcon(which);
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(tinted(standard, 16, ratio, QColor(kBarSymbol)), QIcon::Normal);
        icon.addPixmap(tinted(standard, 16, ratio, QColor(kBarSymbol)), QIcon::Active);
        icon.addPixmap(tinted(standard, 16, ratio, QColor(kBarSymbolDisabled)), QIcon::Disabled);
    }
    return icon;
}

QToolButton* flatButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFixedSize(23, 22);
    button->setIcon(barIcon(parent->style(), icon));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TShowForm::TShowForm(QWidget* parent) : QDialog(parent)
{
    FormCreate();
}

TShowForm::~TShowForm()
{
    stopFrames();
}

void TShowForm::FormCreate()
{
    setObjectName(QStringLiteral("ShowForm"));
    setWindowTitle(QStringLiteral("KOR-VAN Lumivox 3.0"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    move(kDesignedPos);
    resize(kDesignedSize);

    auto* box = new ShowPaintBox(m_frame, this);
    // A window gets its size as it shows, after the show began.
    box->resized = [this] {
        if (m_playback && !m_closing) {
            m_frame.sizeChanging();
            m_playback->SurfaceResized();
        }
    };
    ShowPaintBox1 = box;
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(22);
    Panel1->setAutoFillBackground(true);
    QPalette onBlack = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
        onBlack.setColor(role, Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        onBlack.setColor(role, QColor(kBarSymbol));
    Panel1->setPalette(onBlack);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(8, 0, 0, 0);
    bar->setSpacing(1);
    BackBtn = flatButton(Panel1, "BackBtn", QStyle::SP_MediaSkipBackward, QStringLiteral("Ein Bild zur\u00fcck"));
    PlayBtn = flatButton(Panel1, "PlayBtn", QStyle::SP_MediaPlay, QStringLiteral("Abspielen"));
    StopBtn = flatButton(Panel1, "StopBtn", QStyle::SP_MediaPause, QStringLiteral("Anhalten"));
    ForwardBtn = flatButton(Panel1, "ForwardBtn", QStyle::SP_MediaSkipForward, QStringLiteral("Ein Bild vor"));
    ExitBtn = flatButton(Panel1, "ExitBtn", QStyle::SP_DialogCloseButton, QStringLiteral("Show beenden"));
    PlayBtn->setEnabled(false);
    bar->addWidget(BackBtn);
    bar->addWidget(PlayBtn);
    bar->addWidget(StopBtn);
    bar->addWidget(ForwardBtn);
    bar->addStretch(1);
    bar->addWidget(ExitBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ShowPaintBox1, 1);
    layout->addWidget(Panel1);

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(50);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&Timer1, &QTimer::timeout, this, &TShowForm::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &TShowForm::Timer2Timer);
    FrameTimer.setObjectName(QStringLiteral("FrameTimer"));
    FrameTimer.setSingleShot(true);
    FrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FrameTimer, &QTimer::timeout, this, &TShowForm::FrameTimerTimer);
    connect(BackBtn, &QToolButton::clicked, this, &TShowForm::BackBtnClick);
    connect(PlayBtn, &QToolButton::clicked, this, &TShowForm::PlayBtnClick);
    connect(StopBtn, &QToolButton::clicked, this, &TShowForm::StopBtnClick);
    connect(ForwardBtn, &QToolButton::clicked, this, &TShowForm::ForwardBtnClick);
    connect(ExitBtn, &QToolButton::clicked, this, &TShowForm::ExitBtnClick);
}

bool TShowForm::BeginShow(TDynaArray& slides, const TShowSettings& settings)
{
    auto playback = std::make_unique<ShowPlayback>(slides, settings, *this);
    // Checked before anything about the window changes.
    if (!HasVisiblePicture(slides))
        return false;

    Panel1->setVisible(settings.PlayBar);
    if (m_export) {
        // The recording plays at the frame's size in the window's corner;
        // the window itself stays as it is.
        setWindowTitle(QStringLiteral("Video Export..."));
        playback->ExportMode = true;
        playback->ExportWidth = m_export->width;
        playback->ExportHeight = m_export->height;
        raster::newdib(&playback->ExportFrame, m_export->width, m_export->height, 24, nullptr, 0);
        if (!playback->ExportFrame.Bits)
            return false;
        std::memset(playback->ExportFrame.Bits, 0, raster::DibSizeImage(playback->ExportFrame));
    } else if (settings.FullScreen) {
        // Full screen is the window system's own state, so panels and docks are
    // covered too and nothing of the window's frame shows. A windowed run
    // keeps the window's frame, place and size, or gets the designed ones
    // back when the run before was full screen.
    // The screen's geometry is asked for as well, for a display without a
    // window manager, which knows no such state.
        if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
            setGeometry(s->geometry());
        setWindowState(windowState() | Qt::WindowFullScreen);
        // A full-screen run after a full-screen run stays full screen: the
        // designed size is for the next windowed run only.
        m_placeAsDesigned = false;
    } else {
        leaveFullScreen();
    }
    m_smooth = !m_export && SmoothPlaybackEnabled();
    playback->Smooth = m_smooth;
    m_playback = std::move(playback);
    m_closing = false;
    m_frame.clear();
    m_presentedKey = 0;
    m_startTick = platform::GetTickCount();
    if (!m_playback->StartShow()) {
        m_playback.reset();
        return false;
    }
    syncButtons();
    Timer1.start();
    if (m_smooth) {
        const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        m_pacer = FramePacer(s ? s->refreshRate() : 0.0);
        m_nextDue = 0.0;
        m_timerDue = 0.0;
        m_timerLate = 0.3;
        m_presentedAt.clear();
        const QByteArray log = qgetenv("LUMIVOX_FRAME_LOG");
        if (!log.isEmpty() && !m_frameLog)
            m_frameLog = std::fopen(log.constData(), "w");
        FrameTimer.start(0);
    }
    if (m_export) {
        Timer2.setInterval(m_export->interval);
        Timer2.start();
    }
    show();
    if (m_placeAsDesigned) {
        // Placed once the window exists, by its frame, as at its first
        // showing: the frame a full-screen window had is none.
        m_placeAsDesigned = false;
        resize(kDesignedSize);
        if (QWindow* window = windowHandle())
            window->setFramePosition(kDesignedPos);
    }
    raise();
    activateWindow();
    return true;
}

void TShowForm::FinishShow()
{
    if (!m_playback)
        return;
    // The frame goes with the show (a frame not made yet would be made
    // from the show's pictures).
    m_frame.clear();
    m_playback->EndShow();
    Timer1.stop();
    Timer2.stop();
    stopFrames();
    MediaPlayer1.Preload(QString());
    m_playback.reset();
    m_export.reset();
    leaveFullScreen();
}

void TShowForm::leaveFullScreen()
{
    if (!(windowState() & Qt::WindowFullScreen))
        return;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    m_placeAsDesigned = true;
}

bool TShowForm::StartShow(TDynaArray& slides, const TShowSettings& settings)
{
    if (!BeginShow(slides, settings))
        return false;
    setModal(true);
    exec();
    FinishShow();
    return true;
}

bool TShowForm::BeginExport(TDynaArray& slides, const TShowSettings& settings, const ExportRun& run)
{
    if (run.width <= 0 || run.height <= 0 || run.interval <= 0)
        return false;
    m_export = std::make_unique<ExportRun>(run);
    if (!BeginShow(slides, settings)) {
        m_export.reset();
        return false;
    }
    return true;
}

bool TShowForm::RunExport(TDynaArray& slides, const TShowSettings& settings, const ExportRun& run)
{
    if (!BeginExport(slides, settings, run))
        return false;
    setModal(true);
    exec();
    FinishShow();
    return true;
}

void TShowForm::Timer2Timer()
{
    // The frame is taken after whatever is due has run, so it is the
    // newest picture and never one half painted.
    if (!m_export || !m_playback || m_closing)
        return;
    QCoreApplication::processEvents();
    if (m_export && m_playback && !m_closing)
        m_export->frame(m_playback->ExportFrame);
}

void TShowForm::syncButtons()
{
    if (!m_playback)
        return;
    StopBtn->setEnabled(m_playback->StopEnabled);
    PlayBtn->setEnabled(m_playback->PlayEnabled);
}

void TShowForm::Timer1Timer()
{
    if (m_playback && !m_closing)
        m_playback->Timer1Timer();
}

// The show's time now, in ms since it started, and the fraction of the
// clock's current millisecond.
double TShowForm::showTimeNow(double& fraction) const
{
    const uint32_t tick = platform::GetTickCountFine(fraction);
    return double(uint32_t(tick - m_startTick)) + fraction;
}

void TShowForm::FrameTimerTimer()
{
    if (!m_playback || m_closing || !m_smooth)
        return;
    double fraction = 0.0;
    const double begun = showTimeNow(fraction);
    const uint64_t presents = m_presents;
    m_playback->PaintCycle(fraction);
    if (AfterFrameMade)
        AfterFrameMade();
    const double made = showTimeNow(fraction);
    const bool presented = m_presents != presents;
    if (presented)
        ShowPaintBox1->repaint();
    const double now = showTimeNow(fraction);
    if (presented) {
        m_presentedAt.push_back(begun);
        // A transition frame is made as it is painted.
        const double written = m_frame.takeWriteTime();
        if (m_frameLog)
            std::fprintf(m_frameLog, "%.3f %.3f %.3f\n", begun, now, made - begun + written);
    } else if (m_frameLog) {
        // Nothing new to show at this refresh (a slide standing still, a
        // path at its end before the slide changes): the window was on time.
        std::fprintf(m_frameLog, "%.3f %.3f %.3f same\n", begun, now, made - begun);
    }
    m_nextDue = m_pacer.frameDone(begun, now);
    // The timer counts whole milliseconds: it fires at the due refresh's
    // millisecond, and the frame is made for the moment it fires.
    const int wait = int(std::max(0.0, std::floor(m_nextDue - now)));
    FrameTimer.start(wait);
    // The timer comes a little after its time, by about as much as it came
    // late this time: the next frame is most likely made for the clock's
    // millisecond then, or the one beside it when that is near.
    const double lateBy = begun - m_timerDue;
    if (lateBy >= 0.0 && lateBy < 4.0)
        m_timerLate += (lateBy - m_timerLate) / 8.0;
    m_timerDue = now + wait;
    const double expected = m_timerDue + m_timerLate;
    const double whole = std::floor(expected);
    const double part = expected - whole;
    const uint32_t likely = m_startTick + uint32_t(whole);
    const uint32_t beside = part > 0.6 ? likely + 1 : part < 0.4 ? likely - 1 : likely;
    if (m_playback && !m_closing)
        m_playback->NextFrameAt(likely, beside);
}

void TShowForm::stopFrames()
{
    FrameTimer.stop();
    if (m_frameLog) {
        std::fclose(m_frameLog);
        m_frameLog = nullptr;
    }
}

void TShowForm::StopBtnClick()
{
    if (m_playback) {
        m_playback->StopBtnClick();
        syncButtons();
    }
}

void TShowForm::PlayBtnClick()
{
    if (m_playback) {
        m_playback->PlayBtnClick();
        syncButtons();
    }
}

void TShowForm::ForwardBtnClick()
{
    if (m_playback) {
        m_playback->ForwardBtnClick();
        syncButtons();
    }
}

void TShowForm::BackBtnClick()
{
    if (m_playback) {
        m_playback->BackBtnClick();
        syncButtons();
    }
}

void TShowForm::ExitBtnClick()
{
    closeShow();
}

void TShowForm::FormKeyPress(int ch)
{
    if (m_playback)
        m_playback->FormKeyPress(ch);
    else if (ch == 27)
        closeShow();
}

// Every key of the show reaches the window: the play bar's buttons never take
// the focus, so Space pauses once and never also clicks a button.
void TShowForm::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const int ch = event->key() == Qt::Key_Escape ? 27 : text.isEmpty() ? 0 : text.at(0).unicode();
    if (!m_playback) {
        if (ch)
            FormKeyPress(ch);
        return;
    }
    m_playback->KeyDown(event->key(), ch, event->isAutoRepeat());
    syncButtons();
}

void TShowForm::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    Timer1.stop();
    FrameTimer.stop();
    QDialog::closeEvent(event);
}

void TShowForm::closeShow()
{
    // Takes effect once the running handler has finished.
    m_closing = true;
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// The show is composed at the screen's own resolution: on a screen with a
// scale factor of 2 a paint box of 1920 x 1080 is a surface of 3840 x 2160.
QSize TShowForm::surfaceSize() const
{
    return DeviceSize(ShowPaintBox1->size(), ShowPaintBox1->devicePixelRatioF());
}

void TShowForm::present(const platform::GdiBitmap& frame)
{
    // A frame presented again unchanged (a slide standing still, a pause)
    // is on the screen already.
    const QImage& image = frame.image();
    if (!m_frame.isNull() && image.cacheKey() == m_presentedKey)
        return;
    ++m_presents;
    m_presentedKey = image.cacheKey();
    // Converted into the screen's format as it is painted.
    m_frame.setComposed(image);
    m_frame.setDevicePixelRatio(ShowPaintBox1->devicePixelRatioF());
    ShowPaintBox1->update();
}

void TShowForm::presentWriter(QSize size, std::function<void(QImage&)> write)
{
    ++m_presents;
    m_presentedKey = 0;
    m_frame.setWriter(size, std::move(write));
    m_frame.setDevicePixelRatio(ShowPaintBox1->devicePixelRatioF());
    ShowPaintBox1->update();
}

QSize DeviceSize(QSize logical, qreal ratio)
{
    if (!(ratio > 0))
        ratio = 1;
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

int TShowForm::sendMci(const QString& command, char* buffer, int length)
{
    const QByteArray text = QFile::encodeName(command);
    return int(platform::mciSendString(text.constData(), buffer, uint32_t(std::max(length, 0)), this));
}

bool TShowForm::soundPlaying()
{
    return MediaPlayer1.IsPlaying();
}

void TShowForm::stopSound()
{
    MediaPlayer1.Stop();
}

// A slide's sound never holds up the tick that starts its slide: it plays
// once decoded, at once when it was decoded ahead.
void TShowForm::playSound(const QString& file)
{
    MediaPlayer1.FileName = file;
    MediaPlayer1.PlayWhenReady();
}

void TShowForm::prepareSound(const QString& file)
{
    MediaPlayer1.Preload(file);
}

void TShowForm::setCursorHidden(bool hidden)
{
    if (hidden) {
        setCursor(Qt::BlankCursor);
        ShowPaintBox1->setCursor(Qt::BlankCursor);
    } else {
        unsetCursor();
        ShowPaintBox1->unsetCursor();
    }
}

} // namespace show
