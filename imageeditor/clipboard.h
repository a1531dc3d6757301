#pragma once
// The image editor's clipboard commands and the crop to the selection, as
// plain functions on the document; the editor window calls them from its
// menu items and tool buttons.
//
// What travels on the clipboard when a picture is copied:
// - kDibMimeType: a packed device-independent bitmap, the 40-byte
//   BITMAPINFOHEADER, the full colour table (2, 16 or 256 entries; none for
//   24 bits) and the pixel rows bottom-up, each padded to 4 bytes. Our own
//   paste reads it back exactly, at every depth and with every palette.
// - kSelectionMimeType (the private format "TINTORA_SELECTION"), only for a
//   copied selection: the 1-bit mask of the copied box, as its 40-byte
//   header, its two colour-table entries, 4 zero bytes and then its rows
//   bottom-up (bit 1 = the pixel belongs to the selection).
// - a standard image (QMimeData::setImageData) of the copied pixels, so
//   that other programs can paste it: opaque without a selection, and with
//   one the pixels outside the selection fully transparent.
//
// Inside the copied box of a selection, the pixels outside the selection
// are 0 in the packed bitmap (palette index 0, or black for 24 bits).
//
// A paste prefers our packed bitmap. Without it, a standard image put there
// by another program is taken: an indexed picture (1 to 8 bits) becomes an
// 8-bit picture with its colour table, anything else a 24-bit picture; its
// transparency is composited over white. A packed bitmap or mask that is
// damaged (wrong sizes, a foreign header, cut short) counts as no picture.

#include "imageeditor/document.h"
#include "raster/dibguard.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

#include <functional>

class QClipboard;
class QMimeData;

namespace imageeditor {

inline constexpr char kDibMimeType[] = "application/x-lumivox-dib";
inline constexpr char kSelectionMimeType[] = "application/x-tintora-selection";

// What reading a picture from the clipboard gave.
enum class ClipRead {
    Picture,   // out holds the picture
    NoPicture, // nothing usable there (also a damaged block)
    NoMemory,  // a picture is there, but it could not be made
};

// The packed bitmap of a picture (header, full colour table, pixel rows).
QByteArray PackDib(const raster::TDibRecord& dib);
// The mask format of a 1-bit mask: 52 header bytes, then its rows.
QByteArray PackSelectionMask(const raster::TDibRecord& mask);
// Reads a packed bitmap as PackDib writes it: 1, 4, 8 or 24 bits,
// uncompressed, positive sizes within the raster library's limits, and at
// least as many bytes as header, colour table and rows need. Anything else
// is NoPicture; nothing is read beyond the block.
ClipRead UnpackDib(QByteArrayView block, raster::DibGuard& out);
// Reads the mask format in the same way (1 bit only).
ClipRead UnpackSelectionMask(QByteArrayView block, raster::DibGuard& out);

// The picture as a standard image: 32 bits per pixel, opaque; with a mask
// of the picture's size, pixels whose mask bit is 0 are transparent black.
QImage DibToQImage(const raster::TDibRecord& dib, const raster::TDibRecord* mask = nullptr);
// A standard image as a picture: indexed images as 8 bits with their
// colour table, all others as 24 bits, composited over white.
ClipRead QImageToDib(const QImage& image, raster::DibGuard& out);

// The picture the clipboard's data hold (our packed bitmap first, then a
// standard image) and, when our mask format of the same size is there too,
// its mask (left empty otherwise).
ClipRead ReadClipboardPicture(const QMimeData* data, raster::DibGuard& picture, raster::DibGuard& mask);

// The clipboard offers a picture, our packed bitmap or a standard image
// (Paste and "&Zwischenablage löschen" are enabled by it). Only the formats
// are looked at; a damaged block is found out by the paste itself.
bool ClipboardHasPicture(const QClipboard& clipboard);

// "&Kopieren": the selection's box (with only its selected pixels and the
// mask) or, without a selection, the whole picture goes to the clipboard.
// False, with the memory message and the clipboard unchanged, when the
// copy cannot be made.
bool CopyItemClick(const Document& doc, QClipboard& clipboard);
// "&Löschen": with a float, the float is dropped and the picture under it
// comes back; otherwise the selected pixels (all without a selection)
// become Col2. Nothing happens when the undo snapshot is refused.
bool Lschen1Click(Document& doc);
// "&Ausschneiden": copy, then delete; nothing is deleted when the copy
// failed.
bool Cut(Document& doc, QClipboard& clipboard);
// "Als neues &Bild": the clipboard's picture as a new image, owned by the
// caller (for the editor's NewWindow). No image when the clipboard holds no
// picture, and also, after the memory message, when it cannot be made.
raster::TDibRecord AlsBild1Click(const QClipboard& clipboard);
// "Als neue &Auswahl" (transparentPaste false) and "Als &transparente
// Auswahl" (true): the clipboard's picture, brought to the document's depth
// and colours, becomes a float that follows the mouse until the next click.
// False, and the document unchanged, without a picture, when the undo
// snapshot is refused, or without memory (then the message is shown).
bool PasteAlsAuswahl(Document& doc, const QClipboard& clipboard, bool transparentPaste);
// "&Zwischenablage löschen".
void ClearClipboard(QClipboard& clipboard);
// "Zur Auswahl ver&kleinern": the picture becomes the selection's box,
// with the selected pixels and 0 elsewhere. progress gets 0 first, then the
// row's share 0..100 whenever it changes (the last row 100), and 0 last.
// False, with nothing changed, without a selection or when the new picture
// cannot be made ("Fehler: Konnte Bild nicht erstellen! (Zuwenig
// Speicher?)") or taken over.
bool CropToSelection(Document& doc, const std::function<void(int)>& progress = {});

} // namespace imageeditor
