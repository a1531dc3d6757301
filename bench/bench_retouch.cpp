// bench_retouch RUNS [PHOTO.jpg]
//
// The slider preview of the retouch view's "Helligkeit und Kontrast" on a
// 12-megapixel photo (4000 x 3000, made here, or the given photo) in the
// editor's main window at 1000 x 700: RUNS moves of the brightness slider,
// then RUNS of the contrast slider, each timed from the slider's change to
// the view painted again (the picture copied back from the dialog's saved
// copy, both adjustments, the progress panel, the view's paint):
//
//   retouch preview brightness 4000x3000 mean 21.30 max 25.10
//
// and the pixel pass of a preview alone, without the window.
//
// No peer program previews a slide's picture; the target is an absolute
// one.

#include "editor/mainform.h"
#include "retouch/retouchcommands.h"
#include "editor/retouchpage.h"
#include "platform/dialogscript.h"
#include "raster/rasterio.h"
#include "show/slide.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// A 24-bit picture with smooth colour ramps, so no two rows are alike.
raster::TDibRecord makePhoto(int width, int height)
{
    raster::TDibRecord dib{};
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    if (!dib.Bits)
        return dib;
    for (int t = 0; t < height; ++t) {
        uint8_t* row = raster::DibRow(dib, t);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x / 16);
            row[3 * x + 1] = uint8_t(t / 12 + 70);
            row[3 * x + 2] = uint8_t((x + t) / 28);
        }
    }
    return dib;
}

struct Result {
    double mean = 0, worst = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: bench_retouch RUNS [PHOTO.jpg]\n");
        return 2;
    }
    const int runs = std::max(1, args[0].toInt());
    raster::TDibRecord photo{};
    if (args.size() == 2)
        raster::OpenDib(&photo, args[1], raster::FormatAuto, nullptr);
    else
        photo = makePhoto(4000, 3000);
    if (!photo.Bits)
        return 1;
    const int width = raster::DibWidth(photo), height = raster::DibHeight(photo);

    QTemporaryDir folder;
    editor::TMainForm form({}, folder.path());
    show::AddNewSlide(form.document(), photo, QStringLiteral("foto.jpg"));
    form.UpdateListBox();
    form.SetReviewIndex(1);
    form.resize(1000, 700);
    form.show();
    auto* pictures = form.findChild<QTabWidget*>(QStringLiteral("BilderPages"));
    auto* page = form.findChild<editor::RetouchPage*>(QStringLiteral("RetouchPage"));
    if (!pictures || !page)
        return 1;
    pictures->setCurrentWidget(page);
    app.processEvents();

    Result results[2];
    platform::DialogScript dialogs({[&](QDialog& dialog) {
        QSlider* sliders[2] = {dialog.findChild<QSlider*>(QStringLiteral("TrackBar1")),
                               dialog.findChild<QSlider*>(QStringLiteral("TrackBar2"))};
        for (int s = 0; s < 2; ++s) {
            QSlider* slider = sliders[s];
            double total = 0;
            for (int i = 0; i <= runs; ++i) {
                // A drag back and forth over the slider's range.
                const int value = slider->minimum() + (i * 7) % (slider->maximum() - slider->minimum() + 1);
                const auto t0 = std::chrono::steady_clock::now();
                slider->setValue(value == slider->value() ? value + 1 : value);
                app.processEvents();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                if (i == 0)
                    continue; // warm up
                total += ms;
                results[s].worst = std::max(results[s].worst, ms);
            }
            results[s].mean = total / runs;
        }
        return int(QDialog::Rejected);
    }});
    page->findChild<QAction*>(QStringLiteral("HelligkeitundKontrast1"))->trigger();

    // Of that, the pixel pass alone: the saved pixels through both
    // adjustments into the picture.
    Result pass;
    {
        show::PictureHold pictureHold = show::FullPicture(*form.document().slide(0));
        raster::TDibRecord& picture = pictureHold.editable();
        raster::TDibRecord saved = raster::MakeDIBCopy(picture);
        double total = 0;
        for (int i = 0; i < runs; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            retouch::ApplyBrightnessContrast(picture, saved, i % 255 - 127, i % 201, {});
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            total += ms;
            pass.worst = std::max(pass.worst, ms);
        }
        pass.mean = total / runs;
        raster::deldib(saved);
    }

    const char* names[2] = {"brightness", "contrast"};
    for (int s = 0; s < 2; ++s)
        std::printf("retouch preview %s %dx%d mean %.2f max %.2f\n", names[s], width, height, results[s].mean,
                    results[s].worst);
    std::printf("retouch pixel pass %dx%d mean %.2f max %.2f\n", width, height, pass.mean, pass.worst);
    show::ClearSlides(form.document().Slides);
    return 0;
}
