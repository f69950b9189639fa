// Document drawing: the walk over the element tree, nested viewports, groups
// and their layers, and the device bounds that size those layers.

#include <engine/svg/Drawing.h>

#include <algorithm>
#include <cmath>

#include <engine/svg/ClipMask.h>
#include <engine/svg/ElementNames.h>
#include <engine/svg/Elements.h>
#include <engine/svg/Filters.h>
#include <engine/svg/Images.h>
#include <engine/svg/Reuse.h>
#include <engine/svg/TextDrawing.h>
#include <engine/vector/Matrix.h>

namespace engine::svg {

namespace vec = engine::vector;

namespace {

// The draw data of a nested viewport's content: x, y, width and height (100 %
// by default) in the parent's user units, its viewBox fitted into that box by
// preserveAspectRatio. False when the viewport has no area (it shows nothing).
bool NestedViewport(const TSvgElement& el, TDrawData& d, TRectD* viewport = nullptr) {
  const TRectD parent = d.bounds;
  const double pw = parent.Width();
  const double ph = parent.Height();
  const TValueRecWH& r = el.elRectWH;
  const double x = r.left.IsValid() ? r.left.GetValue(pw, 0) : 0;
  const double y = r.top.IsValid() ? r.top.GetValue(ph, 0) : 0;
  const double w = r.width.IsValid() ? r.width.GetValue(pw, 0) : pw;
  const double h = r.height.IsValid() ? r.height.GetValue(ph, 0) : ph;
  if (!(w > 0) || !(h > 0)) return false;
  if (viewport) *viewport = TRectD{x, y, x + w, y + h};

  const TRectWH& vb = el.viewboxWH;
  const TMatrixD m = el.ViewportMatrix(x, y, w, h);
  d.bounds = vb.IsEmpty() ? TRectD{0, 0, w, h} : TRectD{vb.Left, vb.Top, vb.Left + vb.Width, vb.Top + vb.Height};
  vec::PrependMatrix(m, d.matrix);
  return true;
}

// The first child a switch draws: a visible shape element.
const TBaseElement* SwitchChoice(const TSwitchElement& el) {
  for (const auto& child : el.fChilds) {
    if (dynamic_cast<const TShapeElement*>(child.get()) && child->fDrawData.visible) return child.get();
  }
  return nullptr;
}

std::optional<TRectD> Unite(const std::optional<TRectD>& a, const std::optional<TRectD>& b) {
  if (!a || !b) return std::nullopt;
  if (a->IsEmpty()) return b;
  if (b->IsEmpty()) return a;
  return vec::UnionRect(*a, *b);
}

TRectD Intersect(const TRectD& a, const TRectD& b) noexcept {
  const TRectD r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom)};
  return r.IsEmpty() ? TRectD{} : r;
}

// Device bounds mapped back into the user space of `m` (bounds of the mapped
// corners); empty when `m` cannot be inverted.
TRectD ToUserSpace(const TRectD& device, const TMatrixD& m) {
  const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
  if (!(det != 0) || !std::isfinite(det)) return TRectD{};
  TMatrixD inverse = vec::IdentityMatrix;
  inverse[0][0] = m[1][1] / det;
  inverse[0][1] = -m[0][1] / det;
  inverse[1][0] = -m[1][0] / det;
  inverse[1][1] = m[0][0] / det;
  inverse[2][0] = -(m[2][0] * inverse[0][0] + m[2][1] * inverse[1][0]);
  inverse[2][1] = -(m[2][0] * inverse[0][1] + m[2][1] * inverse[1][1]);
  TRectD r = device;
  vec::ApplyMatrix(inverse, r);
  return r;
}

// How the walk treats each element kind, by its name.
enum class TDrawKind : std::uint8_t {
  dkShape, dkGroup, dkSvg, dkSwitch, dkUse, dkText, dkImage,
  dkReferencedOnly,  // drawn only where something references it, or part of such an element
  dkContainer,       // an element of unknown name: a plain container
};

TDrawKind DrawKindOf(const TBaseElement& el) noexcept {
  using namespace names;
  switch (el.NameHashOf()) {
    case kPath:
    case kRect:
    case kCircle:
    case kEllipse:
    case kLine:
    case kPolygon:
    case kPolyline:
      return TDrawKind::dkShape;
    case kG: return TDrawKind::dkGroup;
    case kSvg: return TDrawKind::dkSvg;
    case kSwitch: return TDrawKind::dkSwitch;
    case kUse: return TDrawKind::dkUse;
    case 0:  // a run of text
    case kText:
    case kTSpan:
    case kTextPath:
      return dynamic_cast<const TShapeElement*>(&el) ? TDrawKind::dkText : TDrawKind::dkReferencedOnly;
    case kImage: return TDrawKind::dkImage;
    case kDefs:
    case kStyle:
    case kSymbol:
    case kClipPath:
    case kMarker:
    case kPattern:
    case kFilter:
    case kMask:
    case kLinearGradient:
    case kRadialGradient:
    case kStop:
    case kFeBlend:
    case kFeImage:
    case kFeComposite:
    case kFeColorMatrix:
    case kFeComponentTransfer:
    case kFeFuncR:
    case kFeFuncG:
    case kFeFuncB:
    case kFeFuncA:
    case kFeDiffuseLighting:
    case kFeDropShadow:
    case kFeFlood:
    case kFeGaussianBlur:
    case kFeMerge:
    case kFeMergeNode:
    case kFeOffset:
    case kFePointLight:
    case kFeSpecularLighting:
      return TDrawKind::dkReferencedOnly;
    default: return TDrawKind::dkContainer;
  }
}

}  // namespace

// ---- The walk ---------------------------------------------------------------------------

void DrawChildren(TDrawContext& ctx, const TBaseElement& el, const TDrawData& drawData) {
  for (const auto& child : el.fChilds) {
    if (child->fDrawData.visible) DrawElement(ctx, *child, drawData);
  }
}

void DrawElement(TDrawContext& ctx, const TBaseElement& el, TDrawData drawData) {
  switch (DrawKindOf(el)) {
    case TDrawKind::dkShape: DrawShape(ctx, static_cast<const TShapeElement&>(el), std::move(drawData)); return;
    case TDrawKind::dkGroup: DrawGroup(ctx, static_cast<const TGroupElement&>(el), std::move(drawData)); return;
    case TDrawKind::dkSvg: DrawSvg(ctx, static_cast<const TSvgElement&>(el), std::move(drawData), false); return;
    case TDrawKind::dkSwitch:
      DrawSwitch(ctx, static_cast<const TSwitchElement&>(el), std::move(drawData));
      return;
    case TDrawKind::dkUse: DrawUse(ctx, static_cast<const TUseElement&>(el), std::move(drawData)); return;
    case TDrawKind::dkText: DrawText(ctx, static_cast<const TShapeElement&>(el), std::move(drawData)); return;
    case TDrawKind::dkImage:
      DrawImageElement(ctx, static_cast<const TImageElement&>(el), std::move(drawData));
      return;
    case TDrawKind::dkReferencedOnly: return;
    case TDrawKind::dkContainer: DrawChildren(ctx, el, drawData); return;
  }
}

void DrawSvg(TDrawContext& ctx, const TSvgElement& el, TDrawData d, bool root) {
  // The root's draw data is taken as it is; a nested viewport merges its
  // presentation attributes and passes them to its children as a group does.
  const auto draw = [&](TDrawData data) {
    DrawAsGroup(
        ctx, std::move(data), [&](const TDrawData& inner) { DrawChildren(ctx, el, inner); },
        [&](const TDrawData& inner) { return ChildrenBounds(ctx, el, inner); });
  };
  if (root) {
    draw(std::move(d));
    return;
  }
  MergeDrawData(d, el);
  const TMatrixD parent = d.matrix;
  TRectD viewport;
  if (!NestedViewport(el, d, &viewport)) return;
  // The content shows only within the viewport: drawn on a layer over it,
  // then cut at its edges.
  TPathsD box{vec::RectanglePath(viewport)};
  vec::ApplyMatrix(parent, box);
  if (!ctx.PushLayer(ctx.LayerRect(vec::PathBoundsD(box)))) return;
  draw(std::move(d));
  ctx.ToSurface(box);
  EraseOutsideClip(ctx.Surface(), box, TFillRule::frNonZero, ctx.Surface().Bounds(), &ctx.RendererCache());
  ctx.PopLayer();
}

void DrawGroup(TDrawContext& ctx, const TGroupElement& el, TDrawData d) {
  if (el.fChilds.empty()) return;
  MergeDrawData(d, el);
  if (!d.fillRule) d.fillRule = TFillRule::frNonZero;
  DrawAsGroup(
      ctx, std::move(d), [&](const TDrawData& inner) { DrawChildren(ctx, el, inner); },
      [&](const TDrawData& inner) { return ChildrenBounds(ctx, el, inner); });
}

void DrawSwitch(TDrawContext& ctx, const TSwitchElement& el, TDrawData d) {
  // A switch merges nothing of its own but its opacity, which it applies as a group.
  const TBaseElement* choice = SwitchChoice(el);
  if (!choice) return;
  if (el.fDrawData.opacity) d.opacity = el.fDrawData.opacity;
  DrawAsGroup(
      ctx, std::move(d), [&](const TDrawData& inner) { DrawElement(ctx, *choice, inner); },
      [&](const TDrawData& inner) { return DeviceBounds(ctx, *choice, inner); });
}

// ---- Groups and their layers ----------------------------------------------------------

void FinishLayer(TDrawContext& ctx, const TLayerEffects& effects, const TDrawData& d, std::int32_t opacity) {
  if (effects.filter) ApplyFilter(ctx, *effects.filter, d);
  if (opacity < 255) ctx.Surface().ReduceOpacity(static_cast<std::uint8_t>(std::clamp(opacity, 0, 255)));
  if (effects.clip) ApplyClip(ctx, *effects.clip, d);
  if (effects.mask) ApplyMask(ctx, *effects.mask, d);
  ctx.PopLayer();
}

namespace {

// How a group-like element draws: its opacity (taken out of the children's
// draw data), the effects its layer takes (taken out too), the children's
// draw data and the device bounds of all it paints.
struct TGroupPlan {
  std::int32_t opacity = 255;
  TLayerEffects effects;
  TDrawData effectData;   // the element's draw data the effects are applied with
  TDrawData childData;    // what its children receive
  bool layer = false;
  std::optional<TRectD> deviceBounds;  // nullopt: anywhere on the surface
};

TGroupPlan PlanGroup(TDrawContext& ctx, TDrawData d, const TGroupBoundsFn& contentBounds) {
  TGroupPlan plan;
  plan.opacity = d.opacity.value_or(255);
  d.opacity.reset();
  TRectD clipBounds{}, maskBounds{};
  // Bounding-box units of a group's clip path and mask refer to the bounds
  // of its content (in its user space).
  TDrawData boxData = d;
  std::optional<std::optional<TRectD>> contentOnly;  // the content's bounds without effects, if computed
  if (d.clipEl || d.maskEl) {
    TDrawData content = d;
    content.clipElRef.clear();
    content.clipEl = nullptr;
    content.maskElRef.clear();
    content.maskEl = nullptr;
    content.filterElRef.clear();
    content.filterEl = nullptr;
    contentOnly = contentBounds(content);
    const std::optional<TRectD>& device = *contentOnly;
    boxData.bounds = device ? ToUserSpace(*device, d.matrix) : TRectD{};
  }
  bool clipRectangle = false;
  if (d.clipEl && ClipBounds(ctx, *d.clipEl, boxData, clipBounds, &clipRectangle)) plan.effects.clip = d.clipEl;
  if (d.maskEl && MaskBounds(ctx, *d.maskEl, boxData, maskBounds)) plan.effects.mask = d.maskEl;
  plan.effectData = boxData;
  if (plan.effects.clip) {
    d.clipElRef.clear();
    d.clipEl = nullptr;
  }
  if (plan.effects.mask) {
    d.maskElRef.clear();
    d.maskEl = nullptr;
  }
  // A filter without primitives has no region and is not drawn here: the
  // children keep its reference (and find no region either).
  const TFilterElement* filter = d.filterEl && FilterHasPrimitives(*d.filterEl) ? d.filterEl : nullptr;
  if (filter) {
    d.filterElRef.clear();
    d.filterEl = nullptr;
  }
  // With the effects taken into the layer, the children's draw data is the
  // content's above: its bounds are not walked twice. Every walk a group
  // adds is repeated by each group with effects around it.
  std::optional<TRectD> bounds =
      contentOnly && !d.clipEl && !d.maskEl && !d.filterEl ? *contentOnly : contentBounds(d);
  if (filter) {
    TRectD user = ToUserSpace(bounds ? *bounds : vec::RectD(ctx.SurfaceRect()), d.matrix);
    if (FilterRegion(ctx, *filter, plan.effectData, user)) {
      plan.effects.filter = filter;
      vec::ApplyMatrix(d.matrix, user);
      bounds = user;
    }
  }
  // A clip rectangle around all the content paints on the surface (a clip
  // path around the whole picture, as drawing programs write) erases
  // nothing: no layer for it.
  if (plan.effects.clip && clipRectangle &&
      ClipRectKeepsAll(clipBounds, ctx.LayerRect(bounds ? *bounds : vec::RectD(ctx.SurfaceRect())))) {
    plan.effects.clip = nullptr;
  }
  if (plan.effects.clip) bounds = Intersect(bounds ? *bounds : clipBounds, clipBounds);
  if (plan.effects.mask) bounds = Intersect(bounds ? *bounds : maskBounds, maskBounds);
  plan.layer = plan.opacity < 255 || plan.effects.Any();
  plan.deviceBounds = plan.opacity <= 0 ? TRectD{} : bounds;
  plan.childData = std::move(d);
  return plan;
}

}  // namespace

void DrawAsGroup(TDrawContext& ctx, TDrawData d, const TGroupContentFn& drawContent,
                 const TGroupBoundsFn& contentBounds) {
  // Without opacity and effects there is no layer, and no bounds to compute.
  if (d.opacity.value_or(255) >= 255 && !d.clipEl && !d.maskEl && !d.filterEl) {
    d.opacity.reset();
    drawContent(d);
    return;
  }
  const TGroupPlan plan = PlanGroup(ctx, std::move(d), contentBounds);
  if (!plan.layer) {
    drawContent(plan.childData);
    return;
  }
  if (plan.opacity <= 0) return;  // nothing of it would show
  const TRectD device = plan.deviceBounds ? *plan.deviceBounds : vec::RectD(ctx.SurfaceRect());
  if (!ctx.PushLayer(ctx.LayerRect(device))) return;
  drawContent(plan.childData);
  FinishLayer(ctx, plan.effects, plan.effectData, plan.opacity);
}

std::optional<TRectD> GroupBounds(TDrawContext& ctx, TDrawData d, const TGroupBoundsFn& contentBounds) {
  if (d.opacity.value_or(255) >= 255 && !d.clipEl && !d.maskEl && !d.filterEl) {
    d.opacity.reset();
    return contentBounds(d);
  }
  return PlanGroup(ctx, std::move(d), contentBounds).deviceBounds;
}

// ---- Bounds -----------------------------------------------------------------------------

std::optional<TRectD> ChildrenBounds(TDrawContext& ctx, const TBaseElement& el, const TDrawData& d) {
  std::optional<TRectD> result = TRectD{};
  for (const auto& child : el.fChilds) {
    if (!child->fDrawData.visible) continue;
    result = Unite(result, DeviceBounds(ctx, *child, d));
    if (!result) break;
  }
  return result;
}

std::optional<TRectD> DeviceBounds(TDrawContext& ctx, const TBaseElement& el, const TDrawData& drawData) {
  switch (DrawKindOf(el)) {
    case TDrawKind::dkShape: return ShapeDeviceBounds(ctx, static_cast<const TShapeElement&>(el), drawData);
    case TDrawKind::dkGroup: {
      if (el.fChilds.empty()) return TRectD{};
      TDrawData d = drawData;
      MergeDrawData(d, el);
      if (!d.fillRule) d.fillRule = TFillRule::frNonZero;
      return GroupBounds(ctx, std::move(d), [&](const TDrawData& inner) { return ChildrenBounds(ctx, el, inner); });
    }
    case TDrawKind::dkSvg: {
      TDrawData d = drawData;
      MergeDrawData(d, el);
      if (!NestedViewport(static_cast<const TSvgElement&>(el), d)) return TRectD{};
      return GroupBounds(ctx, std::move(d), [&](const TDrawData& inner) { return ChildrenBounds(ctx, el, inner); });
    }
    case TDrawKind::dkSwitch: {
      const TBaseElement* choice = SwitchChoice(static_cast<const TSwitchElement&>(el));
      if (!choice) return TRectD{};
      TDrawData d = drawData;
      if (el.fDrawData.opacity) d.opacity = el.fDrawData.opacity;
      return GroupBounds(ctx, std::move(d), [&](const TDrawData& inner) { return DeviceBounds(ctx, *choice, inner); });
    }
    case TDrawKind::dkUse: return UseBounds(ctx, static_cast<const TUseElement&>(el), drawData);
    case TDrawKind::dkText: return TextBounds(ctx, static_cast<const TShapeElement&>(el), drawData);
    case TDrawKind::dkImage: return ImageBounds(ctx, static_cast<const TImageElement&>(el), drawData);
    case TDrawKind::dkReferencedOnly: return TRectD{};
    case TDrawKind::dkContainer: return ChildrenBounds(ctx, el, drawData);
  }
  return std::nullopt;
}

}  // namespace engine::svg
