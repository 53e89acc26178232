#pragma once
// The tree view the engine builds node by node. Every node carries an integer
// id of the engine's; the engine names nodes only by id, and every node event
// reports the id. Ids need not be unique: an id names the first node that has
// it in pre-order (parents before children, siblings in order).
#include "e3/common/ControlBase.h"
#include "e3/common/EditCommands.h"
#include "e3/trees/TreeEvents.h"
#include "framework/Actions.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QLineEdit;
class QTimer;
class QStyleOptionViewItem;
class QTreeWidget;
class QTreeWidgetItem;

namespace e3 {

class Te3CustomTreeView;

// A tree's nodes as one object: writing a tree's Items copies another
// tree's nodes into it.
class TTreeNodes : public fw::TPersistent {
    FW_CLASS()
public:
    explicit TTreeNodes(Te3CustomTreeView& tree) : tree_(tree) {}
    Te3CustomTreeView& Tree() const { return tree_; }
    // All nodes, at every level.
    int32_t GetCount() const;
    // Replaces the nodes with copies of source's: texts, ids, pictures and
    // expansion, at the same places.
    void Assign(const TTreeNodes& source);

private:
    Te3CustomTreeView& tree_;
};

// While a node is being edited, the node's editor takes the Edit menu's
// commands; otherwise the tree has no text to edit.
class Te3CustomTreeView : public Te3Control<fw::TWinControl>, public LineEditCommands {
    FW_CLASS()
public:
    explicit Te3CustomTreeView(fw::TComponent* owner);
    ~Te3CustomTreeView() override;

    QTreeWidget* Tree() const;

    // --- the Edit menu (the node editor's text) ----------------------------
    bool HasEditText() const override { return IsEditing(); }
    bool EditYieldsToPopupMenu() const override { return false; }
    EditCommandState GetEditState() const override;

    // --- nodes -------------------------------------------------------------
    // The first node in pre-order with that id; nullptr when none has it.
    QTreeWidgetItem* FindNode(int32_t id) const;
    static int32_t NodeId(const QTreeWidgetItem* node);
    // A child appended under parent (at the top level for nullptr); nullptr
    // when an OnAddition or OnCreateNodeClass handler deleted it or its parent.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, int32_t id, const std::string& text, int32_t imageIndex);
    void DeleteNode(QTreeWidgetItem* node);
    // Every node goes; no change event.
    void ClearNodes();
    QTreeWidgetItem* Selected() const;
    // Asks OnChangingNode first; selecting the selected node fires
    // OnChangeNode again. False when the engine refused.
    bool SelectNode(QTreeWidgetItem* node);
    // Ask OnExpanding or OnCollapsing first; false when refused or when the
    // node has nothing to show or hide.
    bool ExpandNode(QTreeWidgetItem* node);
    bool CollapseNode(QTreeWidgetItem* node);
    void FullExpand();
    void FullCollapse();
    // The editor of the node being edited, nullptr when none is.
    QWidget* NodeEditor() const;
    QLineEdit* NodeLineEditor() const;
    bool IsEditing() const { return NodeEditor() != nullptr; }
    void StartEdit(QTreeWidgetItem* node);

    // --- pictures ----------------------------------------------------------
    // The picture index of an image name, fetching and adding the picture on
    // first use; -1 for none.
    int32_t ImageIndexOf(const std::string& name);
    // The node images: the pictures fetched by name.
    int32_t ImageCount() const { return nodeImages_->GetCount(); }
    QImage ImageAt(int32_t index) const { return nodeImages_->GetImage(index); }
    static int32_t NodeImage(const QTreeWidgetItem* node);
    // The state arrow index of a node: 1 expanded, 2 collapsed, 3 no children;
    // 0 while the arrows are not shown.
    static int32_t NodeState(const QTreeWidgetItem* node);
    int32_t GetImageWidth() const { return nodeImages_->GetWidth(); }
    int32_t GetImageHeight() const { return nodeImages_->GetHeight(); }
    void SetImageSize(int32_t width, int32_t height);
    // The lists nodes draw their pictures and state images from; the
    // engine's pictures and the state arrows, or any image list.
    fw::TCustomImageList* GetImages() const { return images_.get(); }
    void SetImages(fw::TCustomImageList* value);
    fw::TCustomImageList* GetStateImages() const { return stateImages_.get(); }
    void SetStateImages(fw::TCustomImageList* value);
    bool ShowsStateArrows() const { return stateArrows_ && GetStateImages() == stateArrows_.get(); }
    bool ShowsImages() const { return GetImages() == nodeImages_.get(); }

    // --- drawing -----------------------------------------------------------
    int32_t BoldRoots() const { return boldRoots_; }
    bool IsGrey(int32_t id) const;
    // How a node is drawn: bold, and the text colour when it is not selected.
    struct NodeLook {
        bool bold = false;
        bool ownColor = false; // false: the tree's usual colours
        fw::TColor color = 0;
    };
    NodeLook LookOf(const QTreeWidgetItem* node) const;

    // --- editing -------------------------------------------------------------
    // An edited text as the node takes it: cut to the maximum length, then
    // (with the clean flag) trimmed with runs of blanks made one.
    std::string EditedText(const std::string& text) const;

    // --- design properties -----------------------------------------------------
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    bool GetRightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(bool value) { rightClickSelect_ = value; }
    bool GetShowButtons() const { return showButtons_; }
    void SetShowButtons(bool value);
    bool GetShowRoot() const;
    void SetShowRoot(bool value);
    int32_t GetIndent() const;
    void SetIndent(int32_t value);
    bool GetMultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    bool GetIsIconClick() const { return iconClick_; }
    bool GetShowLines() const { return showLines_; }
    void SetShowLines(bool value);
    bool GetHideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    bool GetHotTrack() const { return hotTrack_; }
    void SetHotTrack(bool value);
    // Windows ignores a whole-row selection while lines are drawn; so do we.
    bool GetRowSelect() const { return rowSelect_; }
    void SetRowSelect(bool value);
    bool GetAutoExpand() const { return autoExpand_; }
    void SetAutoExpand(bool value) { autoExpand_ = value; }
    // Milliseconds between a change of the selection and OnChangeNode; 0
    // reports at once.
    int32_t GetChangeDelay() const { return changeDelay_; }
    void SetChangeDelay(int32_t value) { changeDelay_ = std::max(0, value); }
    TSortType GetSortType() const { return sortType_; }
    void SetSortType(TSortType value);
    TMultiSelectStyle GetMultiSelectStyle() const { return multiSelectStyle_; }
    void SetMultiSelectStyle(TMultiSelectStyle value) { multiSelectStyle_ = value; }
    TTreeNodes* GetItems() const { return items_.get(); }
    void SetItems(TTreeNodes* value);
    bool GetToolTips() const { return toolTips_; }
    void SetToolTips(bool value) { toolTips_ = value; }
    // The order the framework sorts by: OnCompare when it is assigned, else
    // the texts, locale-aware and case-sensitive.
    int32_t CompareNodes(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
    // The text of the node that the tree's width cuts off, which its tool
    // tip shows; empty when the node shows whole.
    std::string HiddenText(QTreeWidgetItem* node) const;

    // --- the engine's actions ----------------------------------------------------
    void ActAddChild(const std::string& value);
    void ActSelectNode(const std::string& value);
    void ActSelNodeText(const std::string& value);
    void ActSetNodeText(const std::string& value);
    void ActDelete(const std::string& value);
    void ActEditText(const std::string& value);
    void ActClear(const std::string& value);
    void ActFullExpand(const std::string& value);
    void ActFullCollapse(const std::string& value);
    void ActSortFolders(const std::string& value);
    void ActImage(const std::string& value);
    void ActImageWidth(const std::string& value);
    void ActImageHeight(const std::string& value);
    void ActShowImages(const std::string& value);
    void ActBoldRoots(const std::string& value);
    void ActGrayNodes(const std::string& value);
    void ActPreventEmpty(const std::string& value);
    void ActMaxTextLen(const std::string& value);
    void ActCanCollapse(const std::string& value);
    // Focuses the tree, or raises for a hidden or disabled one; the value
    // written means nothing.
    void ActSetFocus(const std::string&)
    {
        CheckFocusable(*this);
        SetFocus();
    }
    std::string GetDragNodeId() const { return std::to_string(dragNodeId_); }
    void SetDragNodeId(const std::string& value);
    void SetFocus();

    TNodeEvent OnChangeNode;
    TNodeAllowEvent OnChangingNode;
    TNodeEditedEvent OnEditedNode;
    TNodeEvent OnEditingNode;
    TNodeEvent OnCancelEdit;
    TNodeEvent OnCollapsed;
    TNodeAllowEvent OnCollapsing;
    TNodeEvent OnExpanded;
    TNodeAllowEvent OnExpanding;
    TNodeCompareEvent OnCompare;
    TNodeEvent OnAddition;
    // Each deleted node, its children before it.
    TNodeEvent OnDeletion;
    // The picture a node is drawn with, and the one it shows while selected.
    TNodeImageEvent OnGetImageIndex;
    TNodeImageEvent OnGetSelectedIndex;
    // Before and after the tree's nodes are painted, and for each node after
    // its look is chosen; the handler may change the look.
    TTreeCustomDrawEvent OnCustomDraw;
    TNodeCustomDrawEvent OnCustomDrawItem;
    TNodeClassEvent OnCreateNodeClass;

protected:
    QLineEdit* CommandLine() const override { return NodeLineEditor(); }
    // During a drag the drag node id follows the node under the pointer.
    bool DragOver(fw::TObject* source, int32_t x, int32_t y, fw::TDragState state) override;

private:
    class View;
    class Delegate;
    friend class View;
    friend class Delegate;
    friend class TTreeNodes;

    void Index(QTreeWidgetItem* node, int32_t id);
    void Unindex(QTreeWidgetItem* node);
    void UpdateState(QTreeWidgetItem* node);
    void UpdateStates(QTreeWidgetItem* node);
    void SetNodeImage(QTreeWidgetItem* node, int32_t index);
    void SortChildren(QTreeWidgetItem* parent, const std::unordered_map<std::string, int32_t>& rank,
                      int32_t missingRank, bool ranked);
    // A user's or the engine's selection: OnChangingNode may refuse it.
    bool AllowChange(QTreeWidgetItem* node);
    void CurrentChanged(QTreeWidgetItem* node, QTreeWidgetItem* previous);
    // After node folded: the selection inside it moves to it.
    void SelectFolded(QTreeWidgetItem* node);
    void ReportChange();
    bool SortsByText() const { return sortType_ == TSortType::stText || sortType_ == TSortType::stBoth; }
    // Sorts the children of parent (of every node below it with recursive)
    // by CompareNodes; the selection moves with its node unreported.
    void SortLevels(QTreeWidgetItem* parent, bool recursive);
    void SetNodeText(QTreeWidgetItem* node, const QString& text);
    bool RowSelects() const { return rowSelect_ && !showLines_; }
    bool HidesSelectionNow() const;
    // The picture indexes OnGetImageIndex and OnGetSelectedIndex give a node
    // about to be drawn; false when a handler deleted it.
    bool AskImages(QTreeWidgetItem* node, bool selected);
    // OnCustomDrawItem's say on a node's look; false: leave it undrawn.
    bool CustomDrawNode(QTreeWidgetItem* node, QStyleOptionViewItem& option);
    // OnDeletion for a node and everything below it, children first.
    void ReportDeletion(QTreeWidgetItem* node);
    void NodeEdited(QTreeWidgetItem* node, const std::string& text);
    void EditCancelled(QTreeWidgetItem* node);
    void EditStarted(QTreeWidgetItem* node);
    // The node named by an id field (the selected node for an empty field);
    // a field that is no number raises.
    QTreeWidgetItem* NodeOfField(const std::string& field) const;
    void Relayout();

    View* view_;
    // id -> the nodes that carry it, in no particular order.
    std::unordered_multimap<int32_t, QTreeWidgetItem*> byId_;
    std::unique_ptr<fw::TImageList> nodeImages_;
    std::unordered_map<std::string, int32_t> imageNames_; // upper-cased name -> index
    // Made when first shown.
    std::unique_ptr<fw::TImageList> stateArrows_;
    fw::Guard<fw::TCustomImageList> images_;
    fw::Guard<fw::TCustomImageList> stateImages_;
    std::vector<std::string> folderOrder_;
    std::unordered_set<std::string> greyIds_;
    bool canCollapse_ = true;
    int32_t maxTextLen_ = 0;
    int32_t boldRoots_ = 0;
    int32_t dragNodeId_ = -1;
    bool cleanText_ = false;
    bool iconClick_ = false;
    bool readOnly_ = false;
    bool rightClickSelect_ = false;
    bool showButtons_ = true;
    bool multiSelect_ = false;
    bool showLines_ = true;
    bool hideSelection_ = true;
    bool hotTrack_ = false;
    bool rowSelect_ = false;
    bool autoExpand_ = false;
    bool toolTips_ = true;
    int32_t changeDelay_ = 0;
    TSortType sortType_ = TSortType::stNone;
    TMultiSelectStyle multiSelectStyle_ = MultiSelectControl;
    QTimer* changeTimer_ = nullptr;
    std::unique_ptr<TTreeNodes> items_;
    // Set while code moves the selection without telling the engine.
    int quiet_ = 0;
    // Set while a fold moves the selection to the folded node.
    int folding_ = 0;
};

class Te3TreeView : public Te3CustomTreeView {
    FW_CLASS()
public:
    using Te3CustomTreeView::Te3CustomTreeView;
};

class Te3_TreeView : public Te3TreeView {
    FW_CLASS()
public:
    using Te3TreeView::Te3TreeView;
};

} // namespace e3
