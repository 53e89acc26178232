#pragma once
// The commands of a form's Edit menu, as every control that edits text in a
// window of its own offers them (one-line edits, memos, the Unicode edit). The
// menu asks the focused control for this interface; it knows no edit class.
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace e3 {

// What the Edit menu needs to know of an edit.
struct EditCommandState {
    bool canUndo = false;
    bool modified = false;
    bool hasSelection = false;
    bool readOnly = false;
    bool wholeTextSelected = false;
};

class IEditCommands {
public:
    virtual ~IEditCommands() = default;
    // Whether there is a text to edit now; a control that edits text only at
    // times (a tree view editing a node) says no in between.
    virtual bool HasEditText() const { return true; }
    // Whether a pop-up menu of the control's own takes the commands instead.
    virtual bool EditYieldsToPopupMenu() const { return true; }
    virtual EditCommandState GetEditState() const = 0;
    // The edit's undo is a single step that the next undo takes back;
    // forwards takes the redo direction first.
    virtual void EditUndo(bool forwards) = 0;
    virtual void SetEditModified(bool value) = 0;
    virtual void EditCut() = 0;
    virtual void EditCopy() = 0;
    virtual void EditPaste() = 0;
    // Deletes the selection.
    virtual void EditClear() = 0;
    virtual void EditSelectAll() = 0;
};

// The state and the undo step of the two Qt editors the edits are built on;
// modified and read-only are the control's own.
EditCommandState LineEditState(const QLineEdit& edit, bool modified, bool readOnly);
void LineEditUndo(QLineEdit& edit, bool forwards);
EditCommandState TextEditState(const QPlainTextEdit& edit, bool modified, bool readOnly);
void TextEditUndo(QPlainTextEdit& edit, bool forwards);

// The commands on a control built on one Qt editor (QLineEdit or
// QPlainTextEdit), answered by the editor: the control names its editor and
// says when its text may be changed; a control with a modified flag of its
// own, or a cut, paste or clear of its own, overrides that part. Without an
// editor the control is read-only and the commands do nothing; while the text
// may not be changed, cutting, pasting and clearing do nothing.
template <class Editor>
class EditorCommands : public IEditCommands {
public:
    EditCommandState GetEditState() const override;
    // The editor's undo step, whether or not the text may be changed.
    void EditUndo(bool forwards) override;
    void SetEditModified(bool value) override;
    void EditCut() override;
    void EditCopy() override;
    void EditPaste() override;
    void EditClear() override;
    void EditSelectAll() override;

protected:
    virtual Editor* CommandEditor() const = 0;
    // By default while the editor is not read-only; the state reports a
    // read-only editor as read-only either way.
    virtual bool CommandsChangeable() const;
    // The editor's own flag by default.
    virtual bool CommandsModified() const;
    virtual void SetCommandsModified(bool value);

    // The editor when its text may be changed.
    Editor* ChangeableEditor() const;
};

extern template class EditorCommands<QLineEdit>;
extern template class EditorCommands<QPlainTextEdit>;

// The commands on a one-line Qt editor that a control may lack (a combo box
// without an edit part); while locked, only copying and selecting work, and
// undo too waits for the lock to go.
class LineEditCommands : public EditorCommands<QLineEdit> {
public:
    void EditUndo(bool forwards) override;

protected:
    virtual QLineEdit* CommandLine() const = 0;
    virtual bool CommandsLocked() const { return false; }

private:
    QLineEdit* CommandEditor() const final { return CommandLine(); }
    bool CommandsChangeable() const final { return !CommandsLocked(); }
};

} // namespace e3
