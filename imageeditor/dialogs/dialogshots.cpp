/*
 * Renders each dialog in the table to a PNG in a temporary folder and loads each file back. It
 * then tiles the images into one sheet, four per row, with each dialog's name printed above its
 * image. A dialog whose file fails to save or load is left out without notice, so the count
 * returned can be below the table's length. QTemporaryDir deletes the folder and the files in it
 * when the function returns.
 */
#include "imageeditor/dialogs/dialogshots.h"

#include "imageeditor/dialogs/addbform.h"
#include "imageeditor/dialogs/buttonform.h"
#include "imageeditor/dialogs/canvassform.h"
#include "imageeditor/dialogs/colizeform.h"
#include "imageeditor/dialogs/delnoiseform.h"
#include "imageeditor/dialogs/depthdownform.h"
#include "imageeditor/dialogs/filtereditform.h"
#include "imageeditor/dialogs/freedepthform.h"
#include "imageeditor/dialogs/gammaform.h"
#include "imageeditor/dialogs/hkform.h"
#include "imageeditor/dialogs/lightform.h"
#include "imageeditor/dialogs/mosaikform.h"
#include "imageeditor/dialogs/noiseform.h"
#include "imageeditor/dialogs/paleditform.h"
#include "imageeditor/dialogs/perspform.h"
#include "imageeditor/dialogs/posterfaktor.h"
#include "imageeditor/dialogs/resizeform.h"
#include "imageeditor/dialogs/rgbform.h"
#include "imageeditor/dialogs/rotateform.h"
#include "imageeditor/dialogs/shadowform.h"
#include "imageeditor/dialogs/solarfaktor.h"
#include "imageeditor/dialogs/userfilterform.h"
#include "imageeditor/dialogs/woelbenform.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace imageeditor {

int SaveDialogContactSheet(const QString& path)
{
    using Shot = bool (*)(const QString&);
    // Each shot function is paired with the name used both as its file name and as its caption,
    // and the sheet follows this order.
    const std::pair<Shot, const char*> dialogs[] = {
        {SaveTHKFormShot, "THKForm"},           {SaveTGammaFormShot, "TGammaForm"},
        {SaveTLightFormShot, "TLightForm"},     {SaveTRGBFormShot, "TRGBForm"},
        {SaveTColizeFormShot, "TColizeForm"},   {SaveTPosterFaktorShot, "TPosterFaktor"},
        {SaveTSolarfaktorShot, "TSolarfaktor"}, {SaveTRotateFormShot, "TRotateForm"},
        {SaveTResizeFormShot, "TResizeForm"},   {SaveTCanvasSFormShot, "TCanvasSForm"},
        {SaveTAddBFormShot, "TAddBForm"},       {SaveTPerspFormShot, "TPerspForm"},
        {SaveTWoelbenFormShot, "TWoelbenForm"}, {SaveDepthDownFormShot, "TDepthDownForm"},
        {SaveFreeDepthFormShot, "TFreeDepthForm"}, {SavePaleditFormShot, "TPaleditForm"},
        {SaveButtonFormShot, "TButtonForm"},    {SaveShadowFormShot, "TShadowForm"},
        {SaveNoiseFormShot, "TNoiseForm"},      {SaveDelNoiseFormShot, "TDelNoiseForm"},
        {SaveMosaikFormShot, "TMosaikForm"},    {SaveUserFilterFormShot, "TUserFilterForm"},
        {SaveFilterEditFormShot, "TFilterEditForm"},
    };
    QTemporaryDir folder;
    struct Shown {
        QImage image;
        QString name;
    };
    std::vector<Shown> shots;
    // Each shot is written and then read back, and a failure at either step leaves that dialog off
    // the sheet.
    for (const auto& [save, name] : dialogs) {
        const QString file = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        QImage image;
        if (save(file) && image.load(file))
            shots.push_back({image, QString::fromLatin1(name)});
    }
    // With no image to lay out, nothing is written and 0 is returned.
    if (shots.empty())
        return 0;
    // Rows of four, each cell as large as the row's largest shot, the name
    // above each.
    constexpr int columns = 4, gap = 12, label = 22;
    // Widths are kept per column across all rows and heights per row, and each height includes the
    // label band. With six shots, widths[0] is the larger width of shots 0 and 4, and heights[1]
    // is the taller of shots 4 and 5 plus 22.
    std::vector<int> widths(columns, 0);
    std::vector<int> heights;
    for (size_t i = 0; i < shots.size(); ++i) {
        widths[i % columns] = std::max(widths[i % columns], shots[i].image.width());
        if (i % columns == 0)
            heights.push_back(0);
        heights.back() = std::max(heights.back(), shots[i].image.height() + label);
    }
    // The gap comes first and then each column or row with its gap after it. Columns of 300, 280,
    // 300 and 260 give a width of 12 + 312 + 292 + 312 + 272 = 1200.
    int sheetWidth = gap, sheetHeight = gap;
    for (int w : widths)
        sheetWidth += w + gap;
    for (int h : heights)
        sheetHeight += h + gap;
    QImage sheet(sheetWidth, sheetHeight, QImage::Format_RGB32);
    sheet.fill(QColor(96, 96, 96));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int y = gap;
    for (size_t row = 0; row < heights.size(); ++row) {
        int x = gap;
        for (int column = 0; column < columns; ++column) {
            // This is the shot for this cell. Past the last shot the cell stays empty, but x still
            // advances by the column width.
            const size_t i = row * columns + size_t(column);
            if (i < shots.size()) {
                // The name is bottom-aligned in the band above the image and ends 4 pixels short
                // of where the image starts.
                painter.drawText(QRect(x, y, widths[size_t(column)], label - 4), Qt::AlignLeft | Qt::AlignBottom,
                                 shots[i].name);
                painter.drawImage(x, y + label, shots[i].image);
            }
            x += widths[size_t(column)] + gap;
        }
        y += heights[row] + gap;
    }
    // Painting has to be finished before the sheet is saved.
    painter.end();
    // QImage picks the format from the path's suffix. The result is the number of dialogs drawn,
    // or 0 when the sheet could not be saved.
    return sheet.save(path) ? int(shots.size()) : 0;
}

} // namespace imageeditor
