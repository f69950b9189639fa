// Resolving references once after loading: every url(#id) and href of the
// tree becomes a link to its element, and references that would make drawing
// recurse forever are cut here, so that drawing neither searches by id nor
// needs a guard of its own against cycles.

#include <engine/svg/SvgReader.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/Warnings.h>

namespace engine::svg {

namespace {

template <class T>
const T* Linked(const TBaseElement& el, const std::string& ref) {
  return ref.empty() ? nullptr : dynamic_cast<const T*>(el.FindReferencedElement(ref));
}

// Links the element's own references; returns whether it has any.
bool LinkElement(TBaseElement& el) {
  TDrawData& d = el.fDrawData;
  bool any = false;
  if (!d.fillEl.empty() || !d.strokeEl.empty() || !d.clipElRef.empty() || !d.maskElRef.empty() ||
      !d.filterElRef.empty() || !d.markerStart.empty() || !d.markerMiddle.empty() || !d.markerEnd.empty()) {
    d.fillServer = Linked<TFillElement>(el, d.fillEl);
    d.strokeServer = Linked<TFillElement>(el, d.strokeEl);
    d.clipEl = Linked<TClipPathElement>(el, d.clipElRef);
    d.maskEl = Linked<TMaskElement>(el, d.maskElRef);
    d.filterEl = Linked<TFilterElement>(el, d.filterElRef);
    d.markerStartEl = Linked<TMarkerElement>(el, d.markerStart);
    d.markerMiddleEl = Linked<TMarkerElement>(el, d.markerMiddle);
    d.markerEndEl = Linked<TMarkerElement>(el, d.markerEnd);
    any = d.fillServer || d.strokeServer || d.clipEl || d.maskEl || d.filterEl || d.markerStartEl ||
          d.markerMiddleEl || d.markerEndEl;
  }
  // The element kinds with an href of their own, by the name that chose their class.
  switch (el.NameHashOf()) {
    case names::kUse: {
      auto& use = static_cast<TUseElement&>(el);
      use.refElement = Linked<TBaseElement>(el, use.fRefEl);
      return any || use.refElement;
    }
    case names::kLinearGradient:
    case names::kRadialGradient:
    case names::kPattern: {
      auto& server = static_cast<TFillElement&>(el);
      server.refElement = Linked<TBaseElement>(el, server.refEl);
      return any || server.refElement;
    }
    case names::kTextPath: {
      auto& textPath = static_cast<TTextPathElement&>(el);
      textPath.pathElement = Linked<TBaseElement>(el, textPath.pathEl);
      return any;
    }
    default: return any;
  }
}

// The references that drawing an element may follow, one slot each. The
// presentation ones (paint servers, clip, mask, filter) are inherited by
// descendants exactly as the draw-time merge inherits them; markers and
// hrefs belong to the element alone.
enum TRefSlot : std::uint8_t {
  rsFill, rsStroke, rsClip, rsMask, rsFilter,  // inherited
  rsMarkerStart, rsMarkerMiddle, rsMarkerEnd, rsHref,
  rsCount
};
constexpr int kInheritedSlots = rsFilter + 1;

struct TRefs {
  std::array<const TBaseElement*, rsCount> target{};
  std::array<const std::string*, rsCount> text{};
};

TRefs OwnRefs(const TBaseElement& el) {
  const TDrawData& d = el.fDrawData;
  TRefs r;
  auto set = [&r](TRefSlot slot, const std::string& text, const TBaseElement* target) {
    if (text.empty()) return;
    r.text[slot] = &text;
    r.target[slot] = target;
  };
  set(rsFill, d.fillEl, d.fillServer);
  set(rsStroke, d.strokeEl, d.strokeServer);
  set(rsClip, d.clipElRef, d.clipEl);
  set(rsMask, d.maskElRef, d.maskEl);
  set(rsFilter, d.filterElRef, d.filterEl);
  set(rsMarkerStart, d.markerStart, d.markerStartEl);
  set(rsMarkerMiddle, d.markerMiddle, d.markerMiddleEl);
  set(rsMarkerEnd, d.markerEnd, d.markerEndEl);
  if (auto* use = dynamic_cast<const TUseElement*>(&el)) {
    set(rsHref, use->fRefEl, use->refElement);
  } else if (auto* server = dynamic_cast<const TFillElement*>(&el)) {
    set(rsHref, server->refEl, server->refElement);
  }
  return r;
}

const char* SlotName(int slot) noexcept {
  switch (slot) {
    case rsFill: return "fill";
    case rsStroke: return "stroke";
    case rsClip: return "clip-path";
    case rsMask: return "mask";
    case rsFilter: return "filter";
    case rsMarkerStart: return "marker-start";
    case rsMarkerMiddle: return "marker-mid";
    case rsMarkerEnd: return "marker-end";
    default: return "href";
  }
}

// Makes the element's reference in `slot` draw nothing. An inherited one is
// overridden on the element itself (its text kept, its link null), so that
// only this element and what inherits from it lose it.
void Cut(TBaseElement& el, int slot, const std::string& text) {
  TDrawData& d = el.fDrawData;
  switch (slot) {
    case rsFill: d.fillEl = text; d.fillServer = nullptr; break;
    case rsStroke: d.strokeEl = text; d.strokeServer = nullptr; break;
    case rsClip: d.clipElRef = text; d.clipEl = nullptr; break;
    case rsMask: d.maskElRef = text; d.maskEl = nullptr; break;
    case rsFilter: d.filterElRef = text; d.filterEl = nullptr; break;
    case rsMarkerStart: d.markerStartEl = nullptr; break;
    case rsMarkerMiddle: d.markerMiddleEl = nullptr; break;
    case rsMarkerEnd: d.markerEndEl = nullptr; break;
    default:
      if (auto* use = dynamic_cast<TUseElement*>(&el)) use->refElement = nullptr;
      if (auto* server = dynamic_cast<TFillElement*>(&el)) server->refElement = nullptr;
      break;
  }
}

// Drawing an element draws its children and, through its references (own or
// inherited), other elements with theirs. A reference that leads back to an
// element still being drawn on that path is a cycle: a depth-first search
// over these edges with an explicit stack (chains of references can be as
// long as the document) finds each one and cuts it.
void CutCycles(TSvgElement& root, TSvgWarnings& warnings) {
  std::vector<TBaseElement*> order;
  std::unordered_map<const TBaseElement*, std::int32_t> index;
  std::vector<TRefs> refs;
  // Pre-order, so that a parent's effective references exist before its children's.
  std::vector<std::pair<TBaseElement*, std::int32_t>> walk{{&root, -1}};
  while (!walk.empty()) {
    auto [el, parent] = walk.back();
    walk.pop_back();
    const auto i = static_cast<std::int32_t>(order.size());
    order.push_back(el);
    index.emplace(el, i);
    TRefs r = OwnRefs(*el);
    if (parent >= 0) {
      for (int slot = 0; slot < kInheritedSlots; ++slot) {
        if (!r.text[slot]) {
          r.text[slot] = refs[parent].text[slot];
          r.target[slot] = refs[parent].target[slot];
        }
      }
    }
    refs.push_back(r);
    for (auto it = el->fChilds.rbegin(); it != el->fChilds.rend(); ++it) walk.emplace_back(it->get(), i);
  }

  enum : std::uint8_t { kNew, kOnPath, kDone };
  std::vector<std::uint8_t> state(order.size(), kNew);
  struct TFrame {
    std::int32_t node;
    std::size_t next;  // children first, then the reference slots
  };
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (state[start] != kNew) continue;
    std::vector<TFrame> stack{{static_cast<std::int32_t>(start), 0}};
    state[start] = kOnPath;
    while (!stack.empty()) {
      TFrame& f = stack.back();
      TBaseElement* el = order[f.node];
      const std::size_t childCount = el->fChilds.size();
      if (f.next >= childCount + rsCount) {
        state[f.node] = kDone;
        stack.pop_back();
        continue;
      }
      const std::size_t edge = f.next++;
      std::int32_t to = -1;
      if (edge < childCount) {
        to = index.at(el->fChilds[edge].get());
      } else {
        const int slot = static_cast<int>(edge - childCount);
        const TBaseElement* target = refs[f.node].target[slot];
        if (!target) continue;
        // Presentation references are painted with by shapes only (a
        // gradient stop or a filter primitive inside a group that fills with
        // the gradient draws nothing with them).
        if (slot < kInheritedSlots && !dynamic_cast<const TShapeElement*>(el)) continue;
        const auto found = index.find(target);
        if (found == index.end()) continue;
        to = found->second;
        if (state[to] == kOnPath) {
          const std::string& text = *refs[f.node].text[slot];
          Cut(*el, slot, text);
          refs[f.node].target[slot] = nullptr;
          warnings.Add(TSvgWarningKind::wkReferenceCycle,
                       std::string("reference cycle cut: ") + SlotName(slot) + " \"" + text + "\"");
          continue;
        }
      }
      if (state[to] != kNew) continue;
      state[to] = kOnPath;
      stack.push_back({to, 0});
    }
  }
}

}  // namespace

void ResolveReferences(TSvgElement& root, std::span<TBaseElement* const> referrers, TSvgWarnings& warnings) {
  bool anyLink = false;
  for (TBaseElement* el : referrers) {
    if (LinkElement(*el)) anyLink = true;
  }
  // Without a single link nothing can recurse.
  if (anyLink) CutCycles(root, warnings);
}

void TSvgWarnings::Add(TSvgWarningKind kind, std::string_view text) {
  if (fItems.size() >= kMaxWarnings) return;
  for (const TSvgWarning& w : fItems) {
    if (w.kind == kind && w.text == text) return;
  }
  fItems.push_back({kind, std::string(text)});
}

void TSvgWarnings::Append(const TSvgWarnings& other) {
  for (const TSvgWarning& w : other.fItems) Add(w.kind, w.text);
}

bool TSvgWarnings::Contains(TSvgWarningKind kind) const noexcept {
  for (const TSvgWarning& w : fItems) {
    if (w.kind == kind) return true;
  }
  return false;
}

}  // namespace engine::svg
