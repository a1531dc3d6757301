// bench_previewslider [RUNS [PHOTO]]
//
// Pictorion's preview dialogs while a slider moves, on a 12-megapixel
// 24-bit picture (4000 x 3000, made here, or the given photo) shown at 1:1
// in the window at 1280 x 800. For each operation of the table below: RUNS
// changes of its slider (50 by default), each timed from the slider's new
// value to the view painted again (the live preview of the part in view,
// then PaintBox1->repaint()); and, as the peer, the same values applied to
// the whole picture directly, as OK does it:
//
//   previewslider brightness 4000x3000 live median 2.10 max 3.40 ms
//   previewslider brightness 4000x3000 whole median 38.20 max 41.00 ms
//   previewslider brightness whole/live 18.2
//   previewslider brightness target 100 ms: met
//
// A new operation is one more row in operations().

#include "filters/colour.h"
#include "filters/geometry.h"
#include "imageeditor/dialogs/hkform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "platform/dialogscript.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr double TargetMs = 100;

struct Operation {
    const char* name;    // as printed
    const char* menu;    // the menu item that opens the dialog
    // The slider moved: a QSlider of the dialog, or a QDoubleSpinBox, which
    // is set to the value / 100.
    const char* control;
    // The slider's value at change i (never the same twice in a row).
    std::function<int(int i)> value;
    // The peer: the dialog's adjustment at that value on the whole
    // picture, whose pixels are original's when it is called.
    std::function<void(raster::TDibRecord& picture, const raster::TDibRecord& original, int value)> whole;
    int wholeRuns; // at most this many runs of the peer
};

const std::vector<Operation>& operations()
{
    static const std::vector<Operation> table = {
        {"brightness", "&Helligkeit, Kontrast und S\u00e4ttigung...", "TrackBar1",
         [](int i) { return -120 + (i * 37) % 241; },
         [](raster::TDibRecord& picture, const raster::TDibRecord&, int value) {
             imageeditor::THKForm::Apply(picture, value, 100, 0, {});
         },
         50},
        // The bulge's strength 0.50..3.00, on both axes.
        {"bulge", "&W\u00f6lben...", "StarkED2", [](int i) { return 50 + (i * 37) % 251; },
         [](raster::TDibRecord& picture, const raster::TDibRecord& original, int value) {
             filters::Woelben(picture, original, true, value / 100.0, true, {});
         },
         50},
    };
    return table;
}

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

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figures(std::vector<double> ms)
{
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    return {n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2, ms.back()};
}

double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: bench_previewslider [RUNS [PHOTO]]\n");
        return 2;
    }
    const int runs = args.isEmpty() ? 50 : std::max(1, args[0].toInt());
    raster::TDibRecord photo{};
    if (args.size() == 2)
        raster::OpenDib(&photo, args[1], raster::FormatAuto, nullptr);
    else
        photo = makePhoto(4000, 3000);
    if (!photo.Bits || raster::DibBitCount(photo) != 24) {
        std::fprintf(stderr, "bench_previewslider: no 24-bit picture\n");
        raster::deldib(photo);
        return 1;
    }
    const int width = raster::DibWidth(photo), height = raster::DibHeight(photo);

    imageeditor::TDIBMainForm form;
    form.resize(1280, 800);
    form.show();
    if (!form.NewWindow(photo, QStringLiteral("NONAME"))) {
        raster::deldib(photo);
        return 1;
    }
    form.SetZoom(1, 1);
    app.processEvents();
    QWidget* paintBox = form.MDIChild1->PaintBox1;
    const QRect view = form.MDIChild1->visibleViewRect();

    bool allMet = true;
    for (const Operation& op : operations()) {
        std::vector<double> live;
        platform::DialogScript dialogs({[&](QDialog& dialog) {
            auto* slider = dialog.findChild<QSlider*>(QLatin1String(op.control));
            auto* spin = dialog.findChild<QDoubleSpinBox*>(QLatin1String(op.control));
            if (!slider && !spin)
                return int(QDialog::Rejected);
            for (int i = 0; i <= runs; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                if (slider)
                    slider->setValue(op.value(i));
                else
                    spin->setValue(op.value(i) / 100.0);
                paintBox->repaint();
                if (i > 0) // the first change warms up
                    live.push_back(since(t0));
            }
            return int(QDialog::Rejected);
        }});
        QAction* item = form.action(QString::fromUtf8(op.menu));
        if (!item) {
            std::fprintf(stderr, "bench_previewslider: no menu item %s\n", op.menu);
            return 1;
        }
        item->trigger();
        if (live.empty()) {
            std::fprintf(stderr, "bench_previewslider: %s: no slider %s\n", op.name, op.control);
            return 1;
        }

        // The peer: the same values on the whole picture.
        raster::TDibRecord& picture = form.document().Image;
        raster::DibGuard original(raster::MakeDIBCopy(picture));
        if (!original)
            return 1;
        std::vector<double> whole;
        const int wholeRuns = std::min(runs, op.wholeRuns);
        for (int i = 1; i <= wholeRuns; ++i) {
            std::memcpy(picture.Bits, original->Bits, raster::DibSizeImage(picture));
            const auto t0 = std::chrono::steady_clock::now();
            op.whole(picture, original.get(), op.value(i));
            whole.push_back(since(t0));
        }
        std::memcpy(picture.Bits, original->Bits, raster::DibSizeImage(picture));

        const Figures l = figures(live), w = figures(whole);
        const bool met = l.worst <= TargetMs;
        allMet = allMet && met;
        std::printf("previewslider %s %dx%d live median %.2f max %.2f ms (view %dx%d, %zu changes)\n", op.name, width,
                    height, l.median, l.worst, view.width(), view.height(), live.size());
        std::printf("previewslider %s %dx%d whole median %.2f max %.2f ms (%zu runs)\n", op.name, width, height,
                    w.median, w.worst, whole.size());
        std::printf("previewslider %s whole/live %.1f\n", op.name, l.median > 0 ? w.median / l.median : 0.0);
        std::printf("previewslider %s target %.0f ms: %s\n", op.name, TargetMs, met ? "met" : "MISSED");
    }
    std::printf("previewslider target: no slider change above %.0f ms: %s\n", TargetMs, allMet ? "met" : "MISSED");
    return 0;
}
