// autosavechurn SHOW.sli
//
// Edits the show without end, as a user would, autosaving and saving as it
// goes, until it is killed: change k (see churn.h) is followed by an
// autosave every third change and a save every fifteenth. Prints
// "autosaved K" once the autosave of the show up to change K is complete,
// and "saved K" once the save after change K is.

#include "editor/autosave.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/programs/churn.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

void paint(show::TSlideRecord& slide, uint32_t colour)
{
    show::PictureHold hold = show::FullPicture(slide);
    if (!hold)
        return;
    raster::TDibRecord& dib = hold.editable();
    const int width = raster::DibWidth(dib);
    const int height = raster::DibHeight(dib);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* row = raster::DibRow(dib, y);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(colour >> 16);
            row[3 * x + 1] = uint8_t(colour >> 8);
            row[3 * x + 2] = uint8_t(colour);
        }
    }
    hold = {};
    show::PictureChanged(slide);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: autosavechurn SHOW.sli\n");
        return 2;
    }
    const show::PictureStoreSession store;
    platform::MessageBoxScript quiet;
    show::ShowDocument document;
    if (!show::OpenFile(document, args[0]))
        return 1;
    const int slides = int(document.Slides.Count());
    editor::Autosaver saver(document, [] { return QStringLiteral("show.sli"); });
    if (!saver.hasSlot())
        return 1;
    int written = 0; // the change the running autosave holds
    for (int k = 1; k < 100000; ++k) {
        show::TSlideRecord& slide = *document.slide(uint32_t(churn::churnSlide(k, slides)));
        show::SetString(slide.Comment, churn::comment(k));
        if (churn::paintsPicture(k))
            paint(slide, churn::churnColour(k));
        saver.changed();
        if (k % 3 == 0) {
            saver.waitUntilWritten();
            if (written > 0)
                std::printf("autosaved %d\n", written);
            std::fflush(stdout);
            saver.writeNow();
            written = k;
        }
        if (k % 15 == 0) {
            if (!show::SaveFile(document, args[0], false))
                return 1;
            saver.saved();
            std::printf("saved %d\n", k);
            std::fflush(stdout);
        }
        QThread::msleep(2);
    }
    return 0;
}
