/*
 * Supplies the object tests with a reference view set by hand, a stream that records what an item
 * writes, and the reading of a single list entry. WrittenBytes and EntryBytes produce comparable
 * bytes from the two sides, the item itself and the document writer.
 */
#include "ObjectsTestSupport.h"

#include "document/ClassRegistry.h"
#include "render/ReferenceView.h"
#include "render/ScreenQuad.h"

namespace lvobj {

namespace {
std::u16string Units(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }
}  // namespace

// The corners run bottom left, top left, bottom right, top right. The view is one shared instance,
// so the values last until they are set again.
void SetReference(int w, int h, float sl, float st, float sr, float sb) {
  ReferenceView& view = ReferenceView::Instance();
  view.width = w;
  view.height = h;
  ScreenQuad& q = view.quad;
  q.corners[0].x = sl, q.corners[0].y = sb;
  q.corners[1].x = sl, q.corners[1].y = st;
  q.corners[2].x = sr, q.corners[2].y = sb;
  q.corners[3].x = sr, q.corners[3].y = st;
  view.scaleX = 1.0f;
  view.scaleY = 1.0f;
}

void RecordingStream::WriteTextureRef(const TextureRef& ref) {
  out_.I32(ref.resId);
  out_.ArchiveString(Units(ref.moduleName));
  WriteEmbeddedFile(ref);
}

void RecordingStream::WriteEmbeddedFile(const EmbeddedFile& file) {
  out_.U32(file.size);
  // An empty file may have no data pointer, so only its zero size and its name are written.
  if (file.size) out_.Raw(file.data.get(), file.size);
  out_.ArchiveString(Units(file.fileName));
}

void RecordingStream::WriteString(const std::wstring& text) { out_.ArchiveString(Units(text)); }

lvdoc::Bytes WrittenBytes(ZQ_IOF_Item& item) {
  RecordingStream stream;
  item.WriteTo(stream);
  return stream.Data();
}

lvdoc::Bytes EntryBytes(const lvdoc::StoredObject& object) {
  lvdoc::ByteWriter w;
  lvdoc::WriteObject(w, object);
  return w.Data();
}

std::unique_ptr<ZQ_IOF_Item> ReadEntry(const lvdoc::Bytes& bytes, size_t* left) {
  ResourceBuffer buffer(bytes.data(), bytes.size());
  ResourceStream stream(&buffer);
  std::unique_ptr<ZQ_IOF_Item> item = ReadObjectByClassName(stream);
  if (left) *left = buffer.Remaining();
  return item;
}

}  // namespace lvobj
