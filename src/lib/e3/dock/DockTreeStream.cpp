// The dock tree's layout as a stream: saved with the zones' sizes and the
// controls' names, and loaded back onto the controls found by name.
#include "e3/dock/DockTreeParts.h"

#include "framework/Drag.h"
#include "framework/Form.h"
#include "u3/StrLib.h"

#include <QApplication>
#include <QRubberBand>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace e3 {

using namespace dock_tree;

// --- stream ----------------------------------------------------------------------

namespace {

// Four bytes, lowest first, in two's complement; for example, -1 is written as four 0xFF bytes.
void PutInt(std::string& s, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// A length prefix followed by the raw bytes, with no terminator.
void PutText(std::string& s, const std::string& text)
{
    PutInt(s, static_cast<int32_t>(text.size()));
    s += text;
}

// Reads through a reference, so the string must outlive the reader. Every read checks bounds first
// and throws std::runtime_error when the data runs short.
class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}
    int32_t Int()
    {
        Need(4);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<uint32_t>(static_cast<unsigned char>(s_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return static_cast<int32_t>(u);
    }
    uint8_t Byte()
    {
        Need(1);
        return static_cast<uint8_t>(s_[pos_++]);
    }
    std::string Text()
    {
        const int32_t n = Int();
        if (n < 0)
            throw std::runtime_error("Dock tree stream: bad text length");
        Need(static_cast<size_t>(n));
        std::string t = s_.substr(pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return t;
    }

private:
    void Need(size_t n) const
    {
        // pos_ never passes the end, so the subtraction cannot wrap.
        if (s_.size() - pos_ < n)
            throw std::runtime_error("Dock tree stream ends too early");
    }
    const std::string& s_;
    size_t pos_ = 0;
};

// A control the site can name: one of its children, else a component of the
// site's owner.
TControl* FindNamed(fw::TWinControl& site, const std::string& name)
{
    // An empty name, as saved for inner zones, matches nothing.
    if (name.empty())
        return nullptr;
    for (TControl* c : site.ChildControls())
        if (u3::SameText(c->GetName(), name))
            return c;
    fw::TComponent* owner = site.Owner();
    // The walk from the site upward rejects the site itself and any of its ancestors, since
    // parenting one of those into the site would make a cycle.
    auto* control = owner ? dynamic_cast<TControl*>(owner->FindComponent(name)) : nullptr;
    // Never the site or a control that holds it.
    for (const TControl* c = &site; c && control; c = c->Parent())
        if (c == control)
            return nullptr;
    return control;
}

} // namespace

// Layout is version, hidden names, the top zone's extent, then one record per zone in pre-order
// (level, orientation byte, ZoneLimit, control name, empty for inner zones), ending with level -1.
// Output is built apart and appended only at the end, so a throw leaves the stream untouched.
void Tg3CustomDockTree::SaveToStream(std::string& stream)
{
    PruneDead();
    Layout();
    std::vector<const Tg3DockZone*> order;
    std::vector<int32_t> levels;
    // Pre-order: a zone, its children, then its next siblings.
    auto walk = [&](auto&& self, const Tg3DockZone* z, int32_t level) -> void {
        for (; z; z = z->NextSibling) {
            order.push_back(z);
            levels.push_back(level);
            self(self, z->ChildZones, level + 1);
        }
    };
    walk(walk, top_, 0);
    std::vector<std::string> hidden;
    for (const Tg3DockZone* z : order) {
        const TControl* c = z->ChildControl();
        if (c && c->GetName().empty())
            throw std::runtime_error("Docked control must have a name");
        if (c && !c->GetVisible())
            hidden.push_back(c->GetName());
    }
    std::string out;
    PutInt(out, kStreamVersion);
    PutInt(out, static_cast<int32_t>(hidden.size()));
    for (const std::string& name : hidden)
        PutText(out, name);
    const TRect site = SiteRect();
    PutInt(out, top_->Orientation == doHorizontal ? site.right - site.left : site.bottom - site.top);
    for (size_t i = 0; i < order.size(); ++i) {
        PutInt(out, levels[i]);
        // A single byte; LoadFromStream rejects values above doVertical.
        out.push_back(static_cast<char>(order[i]->Orientation));
        PutInt(out, order[i]->ZoneLimit);
        PutText(out, order[i]->ChildControl() ? order[i]->ChildControl()->GetName() : std::string());
    }
    PutInt(out, -1);
    stream += out;
}

// The guard below calls EndUpdate on every exit, including a throw.
void Tg3CustomDockTree::LoadFromStream(const std::string& stream)
{
    Reader in(stream);
    BeginUpdate();
    struct EndUpdateAtExit {
        Tg3CustomDockTree& tree;
        ~EndUpdateAtExit() { tree.EndUpdate(); }
    } endUpdate {*this};

    // Read everything first: a broken stream leaves the zones as they are.
    if (in.Int() != kStreamVersion)
        throw std::runtime_error("Dock tree stream: unknown version");
    const int32_t hiddenCount = in.Int();
    if (hiddenCount < 0)
        throw std::runtime_error("Dock tree stream: bad count");
    std::vector<std::string> hidden;
    for (int32_t i = 0; i < hiddenCount; ++i)
        hidden.push_back(in.Text());
    in.Int(); // the top zone's extent across its orientation: the site's size rules
    struct Item {
        int32_t level;
        uint8_t orientation;
        int32_t limit;
        std::string name;
    };
    std::vector<Item> items;
    for (;;) {
        const int32_t level = in.Int();
        if (level == -1)
            break;
        Item item {level, in.Byte(), in.Int(), in.Text()};
        if (item.orientation > doVertical)
            throw std::runtime_error("Dock tree stream: bad orientation");
        const int32_t previous = items.empty() ? -1 : items.back().level;
        // The first level must be 0, no later level may be 0, and each level may go at most one
        // deeper than the one before. So 0,1,2,1 is accepted, while 0,2 and 0,1,0 are rejected.
        if (level < 0 || level > previous + 1 || (items.empty() != (level == 0)) || (!items.empty() && level == 0))
            throw std::runtime_error("Dock tree stream: bad zone level");
        items.push_back(std::move(item));
    }

    // Controls of the old zones lose the layer's filter; Watch adds it back for each control
    // placed again.
    for (const auto& z : zones_)
        if (TControl* c = z->ChildControl(); c && c->Widget() && layer_)
            c->Widget()->removeEventFilter(layer_);
    zones_.clear();
    sizingZone_ = nullptr;
    top_ = NewZone();

    // Hidden controls are moved onto the site even when no zone names them.
    for (const std::string& name : hidden)
        if (TControl* c = FindNamed(site_, name)) {
            c->SetVisible(false);
            if (c->Parent() != &site_)
                c->SetParent(&site_);
        }

    // by level: the last zone read at each level
    std::vector<Tg3DockZone*> lastAt;
    for (const Item& item : items) {
        Tg3DockZone* zone = item.level == 0 ? top_ : NewZone();
        zone->Orientation = static_cast<TDockOrientation>(item.orientation);
        zone->ZoneLimit = item.limit;
        if (!item.name.empty()) {
            TControl* c = FindNamed(site_, item.name);
            // A name that appears twice fills only the first zone.
            if (c && !FindControlZone(c)) {
                if (c->Parent() != &site_)
                    c->SetParent(&site_);
                zone->control_ = c;
                Watch(c);
            }
        }
        const auto level = static_cast<size_t>(item.level);
        if (level > 0) {
            // lastAt[level - 1] exists because each level is at most one deeper than the previous
            // one.
            Tg3DockZone* parent = lastAt[level - 1];
            // A zone with children holds no control of its own.
            if (TControl* c = parent->ChildControl()) {
                if (c->Widget() && layer_)
                    c->Widget()->removeEventFilter(layer_);
                parent->control_ = nullptr;
            }
            zone->ParentZone = parent;
            // The zone becomes the next sibling when the last zone at its level has the same
            // parent, and otherwise the first child. With levels 0,1,2,1, the second level-1 zone
            // follows the first.
            if (level < lastAt.size() && lastAt[level] && lastAt[level]->ParentZone == parent) {
                lastAt[level]->NextSibling = zone;
                zone->PrevSibling = lastAt[level];
            } else {
                parent->ChildZones = zone;
            }
        }
        // Deeper entries are dropped so that no later zone links to an older branch.
        lastAt.resize(level + 1);
        lastAt[level] = zone;
    }
    // Zones whose control could not be found, and inner zones left empty.
    PruneDead();
    // A tree with nothing in it is left without an orientation.
    if (!top_->ChildZones && !top_->ChildControl())
        top_->Orientation = doNoOrient;
}

} // namespace e3
