// bench_album PHOTOS_FOLDER OUT_FOLDER DESIGN_FOLDER
//
// Makes a show of one slide for every JPEG in PHOTOS_FOLDER (in name order;
// each slide holds its photo as adding it does, and the album writes the
// pictures the show holds) and times writing it as a web album to
// OUT_FOLDER/index.htm in the design DESIGN_FOLDER: the pictures of pics/,
// the thumbnails of mini/ and the pages. Prints
//
//   slides 100 total 41234.5 ms per slide 412.3 ms
//
// scripts/bench-album runs ImageMagick making the same JPEGs and
// thumbnails beside it and prints the ratio.

#include "export/webalbum.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/intake.h"
#include "show/slide.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_album PHOTOS_FOLDER OUT_FOLDER DESIGN_FOLDER\n");
        return 2;
    }
    const QDir photos(QString::fromLocal8Bit(argv[1]));
    const QStringList names = photos.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    show::ShowDocument show;
    for (const QString& name : names) {
        show::LoadedPicture loaded = show::LoadPicture(photos.filePath(name));
        if (!show::AddPictureSlide(show, loaded, photos.filePath(name))) {
            std::fprintf(stderr, "bench_album: cannot read %s\n", qPrintable(name));
            return 1;
        }
    }
    exports::AlbumOptions options;
    options.DesignFolder = QString::fromLocal8Bit(argv[3]);
    const QString overview = QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("index.htm"));
    const auto start = std::chrono::steady_clock::now();
    const exports::AlbumOutcome outcome = exports::ExportAlbum(show, overview, options);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    show::ClearSlides(show.Slides);
    if (!outcome.Written) {
        for (const auto& m : outcome.Messages)
            std::fprintf(stderr, "%s\n", qPrintable(m.Text));
        return 1;
    }
    std::printf("slides %lld total %.1f ms per slide %.1f ms\n", static_cast<long long>(names.size()), ms,
                names.isEmpty() ? 0.0 : ms / double(names.size()));
    return 0;
}
