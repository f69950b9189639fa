/*
 * Loads an SVG document into a tree of elements and keeps a hash map from ids to elements. Each
 * load clears the old state, lets the parser build its XML tree, then has LoadTree turn that into
 * elements. Path data met on the way is only noted, and is parsed in one batch, on several threads
 * if there is enough of it, once the tree has been read. Pictures, paint servers and references
 * are then settled in that order, since they need the elements in place. The overrides at the end
 * change the root element, so they have an effect only after a load.
 */
#include <engine/svg/SvgReader.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <istream>
#include <string>

#include <engine/raster/Parallel.h>
#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/ImageLoading.h>
#include <engine/svg/NameHash.h>
#include <engine/svg/SvgPath.h>
#include <engine/svg/XmlParser.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace {

constexpr std::uint32_t kHashSvg = NameHash("svg");

// Path data of a document below this many bytes is parsed on the loading
// thread alone: handing it to helpers would cost more than it saves.
constexpr std::size_t kParallelPathDataBytes = std::size_t{256} << 10;

// Ids with bytes above 127 compare byte-exact beyond ASCII case folding:
// there is no locale-independent case folding for them to rely on.
bool SameId(std::string_view a, std::string_view b) noexcept { return SameTextAscii(a, b); }

}  // namespace

// ---- TSvgIdNameHashMap ---------------------------------------------------------

std::int32_t TSvgIdNameHashMap::Find(std::string_view idName, std::uint32_t hash) const {
  // Before the first Grow, and after Clear, FMod is 0 and the modulo below would divide by zero.
  if (FBuckets.empty()) return -1;
  std::int32_t i = FBuckets[(hash & 0x7FFFFFFFu) % static_cast<std::uint32_t>(FMod)];
  while (i >= 0) {
    const TSvgIdNameHashMapItem& item = FItems[i];
    // The hash comparison skips most string comparisons; the name decides when two ids share a
    // hash. Ids that differ only in ASCII case match, which needs NameHash to give both the same
    // value.
    if (item.Hash == hash && SameId(item.Name, idName)) return i;
    i = item.Next;
  }
  return -1;
}

void TSvgIdNameHashMap::Grow() {
  const std::int32_t capacity = static_cast<std::int32_t>(FItems.size());
  const std::int32_t newCapacity = capacity > 4 ? capacity * 2 : 5;
  FItems.resize(newCapacity);
  // Keeps the bucket count odd: capacities 5, 10 and 20 give 5, 11 and 21 buckets.
  FMod = newCapacity % 2 == 0 ? newCapacity + 1 : newCapacity;
  FBuckets.assign(FMod, -1);
  // Items keep their indices when the table grows, but their buckets depend on FMod, so each chain
  // is rebuilt from the stored hashes.
  for (std::int32_t i = 0; i < FCount; ++i) {
    TSvgIdNameHashMapItem& item = FItems[i];
    const std::uint32_t b = (item.Hash & 0x7FFFFFFFu) % static_cast<std::uint32_t>(FMod);
    item.Next = FBuckets[b];
    FBuckets[b] = i;
  }
}

void TSvgIdNameHashMap::AddOrIgnore(std::string_view idName, TBaseElement* element) {
  const std::uint32_t hash = NameHash(idName);
  // The first element with an id keeps it; later duplicates are dropped without notice.
  if (Find(idName, hash) >= 0) return;
  // Must precede the bucket calculation, because Grow changes FMod, and the reference to the item,
  // because resizing moves the items.
  if (FCount == static_cast<std::int32_t>(FItems.size())) Grow();
  TSvgIdNameHashMapItem& item = FItems[FCount];
  item.Hash = hash;
  item.Name = std::string(idName);
  item.Element = element;
  const std::uint32_t b = (hash & 0x7FFFFFFFu) % static_cast<std::uint32_t>(FMod);
  // The new item becomes the head of its bucket's chain and links to the former head, or to -1,
  // which ends the chain.
  item.Next = FBuckets[b];
  FBuckets[b] = FCount;
  ++FCount;
}

TBaseElement* TSvgIdNameHashMap::FindElement(std::string_view idName) const {
  if (FCount == 0) return nullptr;
  const std::int32_t i = Find(idName, NameHash(idName));
  return i >= 0 ? FItems[i].Element : nullptr;
}

void TSvgIdNameHashMap::Clear() noexcept {
  FCount = 0;
  FMod = 0;
  FItems.clear();
  FBuckets.clear();
}

// ---- TSvgReader -------------------------------------------------------------------

TSvgReader::TSvgReader()
    : fSvgParser(std::make_unique<TSvgParser>()), fIdList(std::make_unique<TSvgIdNameHashMap>()) {
  fSvgParser->contentKind = [](std::uint32_t hash) noexcept { return names::ContentKindOf(hash); };
}

// Clearing by hand fixes the order of destruction, whatever order the members are declared in.
TSvgReader::~TSvgReader() { Clear(); }

void TSvgReader::Clear() {
  // The tree points into the parser's XML tree: it goes first.
  std::unique_ptr<TSvgElement> root = std::move(fRootElement);
  root.reset();
  fSvgParser->Clear();
  fIdList->Clear();
  currentColor = 0xFF000000;
  fSimpleDrawList.clear();
  fLoadWarnings.Clear();
  fReferrers.clear();
  fNotedPathData.clear();
  fNotingPathData = false;
}

// Several limits may be hit in one document, and each adds its own warning. The style budget lacks
// the shared ending because it drops style rules, not the rest of the document.
void TSvgReader::WarnParseLimits() {
  const TParseLimitsHit& hit = fSvgParser->LimitsHit();
  const std::string cut = ": the rest of the document was left out";
  if (hit.elementDepth) {
    AddLoadWarning(TSvgWarningKind::wkNestingDepth,
                   "elements nested deeper than " + std::to_string(kMaxElementDepth) + " levels" + cut);
  }
  if (hit.entityDepth) {
    AddLoadWarning(TSvgWarningKind::wkEntityBudget,
                   "entity references nested deeper than " + std::to_string(kMaxEntityDepth) + " levels" + cut);
  }
  if (hit.entityExpansion) {
    AddLoadWarning(TSvgWarningKind::wkEntityBudget, "entity expansion budget of the content spent" + cut);
  }
  if (hit.attribExpansion) {
    AddLoadWarning(TSvgWarningKind::wkEntityBudget, "entity expansion budget of attribute values spent" + cut);
  }
  if (hit.styleBudget) {
    AddLoadWarning(TSvgWarningKind::wkStyleBudget, "style-match budget spent: later style rules were not applied");
  }
}

// Returns false outside a load's noting phase, which tells the caller that the text was not taken.
// Only the address and a view are kept, so both the path and its text must stay in place until
// ParseNotedPathData has run.
bool TSvgReader::NotePathData(TSvgPath& path, std::string_view data) {
  if (!fNotingPathData) return false;
  fNotedPathData.push_back({&path, data});
  return true;
}

void TSvgReader::ParseNotedPathData() {
  fNotingPathData = false;
  std::vector<TNotedPathData> noted = std::move(fNotedPathData);
  fNotedPathData.clear();
  // A path noted twice (a repeated attribute) takes its last text, as parsing
  // each in turn would; no path may be parsed by two threads at once.
  std::stable_sort(noted.begin(), noted.end(),
                   [](const TNotedPathData& a, const TNotedPathData& b) { return std::less<>()(a.path, b.path); });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < noted.size(); ++i) {
    if (i + 1 < noted.size() && noted[i + 1].path == noted[i].path) continue;
    noted[kept++] = noted[i];
  }
  noted.resize(kept);
  // Longest first, so that the threads end together.
  std::sort(noted.begin(), noted.end(), [](const TNotedPathData& a, const TNotedPathData& b) {
    return a.data.size() > b.data.size();
  });
  std::size_t totalBytes = 0;
  for (const TNotedPathData& item : noted) totalBytes += item.data.size();
  // One less than the thread count, since the calling thread works too: 8 threads mean 7 helpers.
  const int helpers = totalBytes < kParallelPathDataBytes ? 0 : engine::raster::ParallelThreads() - 1;
  engine::raster::RunInParallel(noted.size(), helpers, [&noted](std::size_t i) {
    noted[i].path->Parse(noted[i].data);
  });
}

bool TSvgReader::LoadTree() {
  // Comes before the root check so that a load that fails there still reports which limits were
  // hit.
  WarnParseLimits();
  const TSvgXmlEl* xmlRoot = fSvgParser->svgTree.get();
  if (!xmlRoot || xmlRoot->hash != kHashSvg) return false;
  fRootElement = std::make_unique<TSvgElement>(nullptr, xmlRoot);
  fRootElement->fReader = this;
  fNotingPathData = true;
  bool ok = false;
  try {
    fRootElement->ApplyAttributes();
    ok = fRootElement->ReadContent();
  } catch (...) {
    // Noting ends and the views are dropped, but the elements built so far stay until the next
    // Clear.
    fNotingPathData = false;
    fNotedPathData.clear();
    throw;
  }
  // Runs even if reading the content failed, so that paths already in the tree get their data.
  ParseNotedPathData();
  if (ok) DecodePictures(*fRootElement);
  LinkPaintServers(*fRootElement);
  // Loading moved the current colour along the document (stop colours read
  // it); drawing starts again from the root's colour or the default.
  currentColor = fRootElement->fDrawData.currentColor.value_or(0xFF000000);
  if (ok) ResolveReferences(*fRootElement, fReferrers, fLoadWarnings);
  fReferrers.clear();
  return ok;
}

bool TSvgReader::LoadFromFile(const std::string& filename) {
  // Clearing comes first, so a failed load leaves an empty reader and not the previous document.
  // The other load functions do the same.
  Clear();
  if (!fSvgParser->LoadFromFile(filename)) return false;
  return LoadTree();
}

bool TSvgReader::LoadFromStream(std::istream& stream) {
  Clear();
  if (!fSvgParser->LoadFromStream(stream)) return false;
  return LoadTree();
}

bool TSvgReader::LoadFromString(std::string_view utf8Text) {
  Clear();
  if (!fSvgParser->LoadFromBuffer(utf8Text)) return false;
  return LoadTree();
}

bool TSvgReader::LoadFromBorrowedBuffer(std::string_view bytes) {
  Clear();
  if (!fSvgParser->LoadFromBorrowedBuffer(bytes)) return false;
  return LoadTree();
}

bool TSvgReader::LoadFromString(std::u16string_view text) {
  Clear();
  if (!fSvgParser->LoadFromString(text)) return false;
  return LoadTree();
}

TBaseElement* TSvgReader::FindElement(std::string_view idName) const {
  if (!fRootElement) return nullptr;
  // Explicit stack: pre-order, children in document order.
  std::vector<TBaseElement*> stack{fRootElement.get()};
  while (!stack.empty()) {
    TBaseElement* el = stack.back();
    stack.pop_back();
    if (SameId(el->fId, idName)) return el;
    // Pushed in reverse so that the first child is popped next; with duplicate ids the first in
    // the document wins.
    for (auto it = el->fChilds.rbegin(); it != el->fChilds.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

void TSvgReader::SetOverrideFillColor(TColor32 color) {
  // 0 means no override, so fully transparent black can't be set this way.
  if (!fRootElement || color == 0) return;
  fRootElement->fDrawData.fillColor = color;
}

void TSvgReader::SizeMissingSidesByDefault() {
  // With a viewBox nothing is changed. Otherwise only the missing side becomes 100 percent; a
  // given width or height stays.
  if (!fRootElement || !fRootElement->viewboxWH.IsEmpty()) return;
  TValueRecWH& r = fRootElement->elRectWH;
  if (!r.width.IsValid()) r.width.SetValue(100, TUnitType::utPercent);
  if (!r.height.IsValid()) r.height.SetValue(100, TUnitType::utPercent);
}

void TSvgReader::SetOverrideStrokeColor(TColor32 color) {
  if (!fRootElement || color == 0) return;
  // An override recolours a stroke the root already has; it doesn't add one.
  if (!fRootElement->fDrawData.strokeColor) return;
  fRootElement->fDrawData.strokeColor = color;
}

void TSvgReader::SetBlurQuality(int quality) noexcept { fBlurQuality = std::clamp(quality, 0, 2); }

}  // namespace engine::svg
