/*
 * Takes the main window through its pages and dialogs and saves each of them as a PNG in a folder,
 * numbering the files in the order they are written. SaveScreenshots first grabs every tab and
 * every sub-tab. It then sets up special states: a collage slide, a slide halfway through its
 * transition, two dialogs, a rectangle marked on the retouch page, and the image editor with the
 * first slide's picture at 24 bits and at a lower depth. Last it calls each dialog's own shot
 * function. The return value counts the files actually saved; a failed save adds nothing, so the
 * next file takes its number.
 */
#include "editor/screenshots.h"

#include "editor/distributeform.h"
#include "editor/printform.h"
#include "editor/viewpicform.h"
#include "filters/depth.h"
#include "imageeditor/addtextform.h"
#include "imageeditor/configbars.h"
#include "imageeditor/dialogs/dialogshots.h"
#include "imageeditor/cursors.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/jpegqform.h"
#include "imageeditor/newform.h"
#include "raster/dibguard.h"
#include "editor/mainform.h"
#include "editor/udposform.h"
#include "editor/previewpane.h"
#include "editor/retouchpage.h"
#include "editor/settingspage.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace editor {

namespace {
// Makes a tab title fit for a file name. The & marks are removed and every character that is not a
// letter or digit becomes an underscore, so "&Bilder sichten" becomes "Bilder_sichten".
QString fileNamePart(QString text)
{
    text.remove(QChar('&'));
    for (QChar& c : text) {
        if (!c.isLetterOrNumber())
            c = QChar('_');
    }
    return text;
}

// The settings page with row selected, at elapsed milliseconds into the
// slide's preview.
bool saveSettingsShot(TMainForm& form, int row, uint32_t elapsed, const QString& path)
{
    auto* list = form.findChild<QTreeWidget*>(QStringLiteral("ImageBox"));
    auto* page = form.findChild<SettingsPage*>(QStringLiteral("SettingsPage"));
    // Nothing is saved when the list or the page is not found or row is out of range.
    if (!list || !page || row < 0 || row >= list->topLevelItemCount())
        return false;
    // The preview's clock stands still for the picture.
    platform::ManualClock clock(1000000);
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
    clock.advance(elapsed);
    page->preview()->Repaint();
    // Lets the changed selection and the repaint reach the window before it is grabbed.
    QCoreApplication::processEvents();
    return form.grab().save(path);
}
} // namespace

int SaveScreenshots(TMainForm& form, const QString& folder)
{
    QDir().mkpath(folder);
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("MainPages"));
    // Without the main tab widget no shot is taken and 0 is returned.
    if (!tabs)
        return 0;
    int written = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        auto* pages = qobject_cast<QTabWidget*>(tabs->widget(i));
        // A page that is itself a tab widget gives one shot per sub-tab; any other page gives one.
        const int pageCount = pages ? pages->count() : 1;
        for (int k = 0; k < pageCount; ++k) {
            if (pages)
                pages->setCurrentIndex(k);
            QCoreApplication::processEvents();
            // Numbered from written + 1, two digits with leading zeros. For a third file on
            // "Bilder" and "Sichten" the name is "editor-03-Bilder-Sichten.png".
            const QString name = QStringLiteral("editor-%1-%2-%3.png")
                                     .arg(written + 1, 2, 10, QChar('0'))
                                     .arg(fileNamePart(tabs->tabText(i)),
                                          pages ? fileNamePart(pages->tabText(k)) : QString());
            if (form.grab().save(QDir(folder).filePath(name)))
                ++written;
        }
    }

    // The slide preview twice more: a collage with its frames and handles,
    // and a slide halfway through its transition.
    tabs->setCurrentIndex(1);
    if (auto* pages = qobject_cast<QTabWidget*>(tabs->widget(1)))
        pages->setCurrentIndex(0);
    const show::TDynaArray& slides = form.document().Slides;
    int collage = -1;
    // The search starts at the second slide and stops at the first one whose CollageMember is 1.
    for (uint32_t i = 1; i < slides.Count() && collage < 0; ++i)
        if (show::ElementAt<show::TSlideRecord>(slides, i)->CollageMember == 1)
            collage = int(i);
    const auto shot = [&](const char* what) {
        return QDir(folder).filePath(QStringLiteral("editor-%1-%2.png").arg(written + 1, 2, 10, QChar('0')).arg(
            QLatin1String(what)));
    };
    if (collage >= 0 && saveSettingsShot(form, collage, 100000, shot("Dias-Collage")))
        ++written;
    if (slides.Count() > 1) {
        const int32_t transition = show::ElementAt<show::TSlideRecord>(slides, 1)->TransTime;
        // Half the transition time of the second slide; 1500 ms gives 750. Keeping negative times
        // at 0 stops them from wrapping into a huge unsigned value.
        if (saveSettingsShot(form, 1, uint32_t(std::max(0, transition / 2)), shot("Dias-Uebergang")))
            ++written;
    }
    // The dialogs of the pages, as they open.
    const auto dialog = [&](QWidget& window, const char* what) {
        // Each dialog is shown, painted and grabbed, then hidden again.
        window.show();
        QCoreApplication::processEvents();
        if (window.grab().save(shot(what)))
            ++written;
        window.hide();
    };
    {
        // Scoped, so both dialogs are destroyed at the end of this block.
        TUDPosForm position(&form);
        dialog(position, "Dialog_Position");
        TDistributeForm distribute(form.ProgramFolder(), &form);
        dialog(distribute, "Dialog_Weitergeben");
    }
    // The retouch page with a rectangle marked on the review slide.
    tabs->setCurrentIndex(0);
    auto* pictures = qobject_cast<QTabWidget*>(tabs->widget(0));
    auto* retouch = form.findChild<RetouchPage*>(QStringLiteral("RetouchPage"));
    if (pictures && retouch && slides.Count() > 0) {
        // The index counts from 1: the second slide, or the first when there is only one.
        form.SetReviewIndex(std::min<int>(2, int(slides.Count())));
        pictures->setCurrentWidget(retouch);
        QCoreApplication::processEvents();
        retouch::RetouchView& view = retouch->view();
        const int w = view.PictureWidth(), h = view.PictureHeight();
        // Fractions of the picture's size: a 600 by 400 picture gives 100, 80, 500 and 300.
        view.SetMarkRect({w / 6, h / 5, w * 5 / 6, h * 3 / 4});
        retouch->refresh();
        QCoreApplication::processEvents();
        if (form.grab().save(shot("Bilder-Retusche_Markiert")))
            ++written;
        // The review index goes back to the first slide afterwards.
        form.SetReviewIndex(1);
    }
    tabs->setCurrentIndex(0);
    if (pictures)
        pictures->setCurrentIndex(0);

    // Pictorion with the first slide's picture, in 24 and in 8 bits, and
    // its dialogs.
    if (slides.Count() > 0) {
        // The hold keeps the decoded picture alive while both shots use it.
        const show::PictureHold held = show::FullPicture(*show::ElementAt<show::TSlideRecord>(slides, 0));
        const raster::TDibRecord& first = held.dib();
        if (imageeditor::TDIBMainForm::SaveShot(shot("Pictorion_24Bit"), first))
            ++written;
        // The guard owns the copy, so the depth is lowered on it and the slide's picture stays as
        // it was.
        raster::DibGuard reduced(raster::MakeDIBCopy(first));
        filters::FilterContext context;
        // The second shot needs both a copy and a successful lowering of the depth with the
        // default options.
        if (reduced && filters::DepthDownTo(reduced.get(), filters::DepthDownOptions{}, context) &&
            imageeditor::TDIBMainForm::SaveShot(shot("Pictorion_8Bit"), reduced.get()))
            ++written;
    }
    using Shot = bool (*)(const QString&);
    // Each function saves one dialog to the given path and tells whether that worked.
    const std::pair<Shot, const char*> dialogs[] = {
        {imageeditor::SaveAddTextFormShot, "Pictorion_Text"},     {imageeditor::SaveNewFormShot, "Pictorion_Neu"},
        {imageeditor::SaveJPEGQFormShot, "Pictorion_JPEG"},       {imageeditor::SaveConfigBarsShot, "Pictorion_Leisten"},
        {imageeditor::SavePictorionCursorsShot, "Pictorion_Cursor"}, {SavePrintFormShot, "Dialog_Drucken"},
        {SaveViewPicFormShot, "Dialog_Betrachten"},
    };
    for (const auto& [save, what] : dialogs)
        if (save(shot(what)))
            ++written;
    // The contact sheet reports how many dialogs it holds; any number above 0 counts as one file
    // written.
    if (imageeditor::SaveDialogContactSheet(shot("Pictorion_Dialoge")) > 0)
        ++written;
    return written;
}

} // namespace editor
