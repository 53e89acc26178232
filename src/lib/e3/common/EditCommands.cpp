/*
 * Implements the Edit menu commands for controls built on a QLineEdit or a QPlainTextEdit. The
 * free state and undo functions read each editor's own undo and redo flags. Overloads in an
 * unnamed namespace give the single EditorCommands template the calls that differ per editor, so
 * its members compile for either one. Every command first asks the virtual CommandEditor for the
 * editor and does nothing without one. Cut, paste and clear go through ChangeableEditor, so they
 * also do nothing while CommandsChangeable says no.
 */
#include "e3/common/EditCommands.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

namespace e3 {

EditCommandState LineEditState(const QLineEdit& edit, bool modified, bool readOnly)
{
    EditCommandState s;
    // Either direction counts, because an undo request falls back to redo when no undo is left.
    s.canUndo = edit.isUndoAvailable() || edit.isRedoAvailable();
    s.modified = modified;
    s.hasSelection = edit.hasSelectedText();
    s.readOnly = readOnly;
    // With empty text and no selection both sizes are 0, so an empty edit reports its whole text
    // as selected.
    s.wholeTextSelected = edit.selectedText().size() == edit.text().size();
    return s;
}

void LineEditUndo(QLineEdit& edit, bool forwards)
{
    // Forwards redoes when redo is available and otherwise undoes; backwards undoes when it can
    // and otherwise redoes.
    if (forwards ? edit.isRedoAvailable() : !edit.isUndoAvailable())
        edit.redo();
    else
        edit.undo();
}

EditCommandState TextEditState(const QPlainTextEdit& edit, bool modified, bool readOnly)
{
    const QTextDocument* doc = edit.document();
    const QTextCursor cursor = edit.textCursor();
    EditCommandState s;
    s.canUndo = doc->isUndoAvailable() || doc->isRedoAvailable();
    s.modified = modified;
    s.hasSelection = cursor.hasSelection();
    s.readOnly = readOnly;
    // The document counts a closing paragraph mark that no selection holds.
    s.wholeTextSelected = cursor.selectionEnd() - cursor.selectionStart() == doc->characterCount() - 1;
    return s;
}

void TextEditUndo(QPlainTextEdit& edit, bool forwards)
{
    if (forwards ? edit.document()->isRedoAvailable() : !edit.document()->isUndoAvailable())
        edit.redo();
    else
        edit.undo();
}

namespace {

// What differs between the two editors.
EditCommandState StateOf(const QLineEdit& edit, bool modified, bool readOnly)
{
    return LineEditState(edit, modified, readOnly);
}

EditCommandState StateOf(const QPlainTextEdit& edit, bool modified, bool readOnly)
{
    return TextEditState(edit, modified, readOnly);
}

void UndoOf(QLineEdit& edit, bool forwards)
{
    LineEditUndo(edit, forwards);
}

void UndoOf(QPlainTextEdit& edit, bool forwards)
{
    TextEditUndo(edit, forwards);
}

bool ModifiedOf(const QLineEdit& edit)
{
    return edit.isModified();
}

bool ModifiedOf(const QPlainTextEdit& edit)
{
    return edit.document()->isModified();
}

void SetModifiedOf(QLineEdit& edit, bool value)
{
    edit.setModified(value);
}

void SetModifiedOf(QPlainTextEdit& edit, bool value)
{
    edit.document()->setModified(value);
}

void ClearSelectionOf(QLineEdit& edit)
{
    // Without a selection, QLineEdit::del deletes the character after the cursor, so it is called
    // only when there is one.
    if (edit.hasSelectedText())
        edit.del();
}

void ClearSelectionOf(QPlainTextEdit& edit)
{
    // The cursor is a copy but edits the same document; without a selection nothing is removed.
    edit.textCursor().removeSelectedText();
}

} // namespace

template <class Editor>
EditCommandState EditorCommands<Editor>::GetEditState() const
{
    const Editor* editor = CommandEditor();
    // Without an editor the state reports read-only, with every other flag false.
    if (!editor) {
        EditCommandState none;
        none.readOnly = true;
        return none;
    }
    // A read-only editor is reported read-only even when an override of CommandsChangeable allows
    // changes.
    return StateOf(*editor, CommandsModified(), !CommandsChangeable() || editor->isReadOnly());
}

template <class Editor>
bool EditorCommands<Editor>::CommandsChangeable() const
{
    const Editor* editor = CommandEditor();
    return editor && !editor->isReadOnly();
}

template <class Editor>
bool EditorCommands<Editor>::CommandsModified() const
{
    const Editor* editor = CommandEditor();
    return editor && ModifiedOf(*editor);
}

template <class Editor>
void EditorCommands<Editor>::SetCommandsModified(bool value)
{
    if (Editor* editor = CommandEditor())
        SetModifiedOf(*editor, value);
}

template <class Editor>
Editor* EditorCommands<Editor>::ChangeableEditor() const
{
    Editor* editor = CommandEditor();
    // CommandsChangeable is virtual, so a derived control's lock also blocks the commands that use
    // this.
    return editor && CommandsChangeable() ? editor : nullptr;
}

template <class Editor>
void EditorCommands<Editor>::EditUndo(bool forwards)
{
    if (Editor* editor = CommandEditor())
        UndoOf(*editor, forwards);
}

template <class Editor>
void EditorCommands<Editor>::SetEditModified(bool value)
{
    // Goes through the virtual setter, so a control with a modified flag of its own updates that
    // flag instead of the editor's.
    SetCommandsModified(value);
}

template <class Editor>
void EditorCommands<Editor>::EditCut()
{
    if (Editor* editor = ChangeableEditor())
        editor->cut();
}

template <class Editor>
void EditorCommands<Editor>::EditCopy()
{
    if (Editor* editor = CommandEditor())
        editor->copy();
}

template <class Editor>
void EditorCommands<Editor>::EditPaste()
{
    if (Editor* editor = ChangeableEditor())
        editor->paste();
}

template <class Editor>
void EditorCommands<Editor>::EditClear()
{
    if (Editor* editor = ChangeableEditor())
        ClearSelectionOf(*editor);
}

template <class Editor>
void EditorCommands<Editor>::EditSelectAll()
{
    if (Editor* editor = CommandEditor())
        editor->selectAll();
}

// These explicit instantiations match the extern declarations in the header, so other files link
// to these definitions.
template class EditorCommands<QLineEdit>;
template class EditorCommands<QPlainTextEdit>;

void LineEditCommands::EditUndo(bool forwards)
{
    // Unlike the base EditUndo, this uses ChangeableEditor, so undo does nothing while the control
    // is locked.
    if (QLineEdit* line = ChangeableEditor())
        LineEditUndo(*line, forwards);
}

} // namespace e3
