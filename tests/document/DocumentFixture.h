// Documents, views and listeners for the document tests: a document with a
// small tree, a view face that records what it is asked, a listener that
// records every notification, and nodes that report their deletion.
#pragma once

#include "document/CompoundCommands.h"
#include "document/DocumentListener.h"
#include "document/ObjectClipboard.h"
#include "document/QbApp.h"
#include "document/QbCommand.h"
#include "document/QbCommandManager.h"
#include "document/QbEditable.h"
#include "document/QuibelDocCore.h"
#include "document/ShellServices.h"
#include "foundation/QuibelConfig.h"
#include "model/NodeFactory.h"
#include "model/QbFolder.h"
#include "model/QbURL.h"
#include "model/TreeEditing.h"
#include "platform/process/ShellExecute.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

using Strings = std::vector<std::string>;

inline std::string Text(const CString& text)
{
    return text.GetString();
}

// Names that tests give nodes whose titles do not tell them apart (an
// alias shows its target's title).
inline std::map<const CQbObject*, std::string>& NodeNames()
{
    static std::map<const CQbObject*, std::string> names;
    return names;
}

template <typename Node> Node* Named(Node* node, const std::string& name)
{
    NodeNames()[node] = name;
    return node;
}

inline std::string NameOf(const CQbObject* node)
{
    if (!node)
        return "(null)";
    auto found = NodeNames().find(node);
    return found != NodeNames().end() ? found->second : Text(node->GetTitle());
}

inline Strings Titles(const CQbObjectVector& nodes)
{
    Strings titles;
    for (const CQbObject* node : nodes)
        titles.push_back(node ? Text(node->GetTitle()) : "(null)");
    return titles;
}

inline Strings ChildTitles(const CQbObject* folder)
{
    return Titles(*folder->GetChildren());
}

// Addresses of the probes deleted so far. Addresses are only compared,
// never followed.
inline std::unordered_set<const void*>& DeletedProbes()
{
    static std::unordered_set<const void*> deleted;
    return deleted;
}

// A favorite and a folder that record their own deletion.
class CProbeURL : public CQbURL
{
public:
    explicit CProbeURL(const CString& title)
        : CQbURL(title, "http://example.com/" + title)
    {
        DeletedProbes().erase(this);
    }
    ~CProbeURL() override { DeletedProbes().insert(this); }
};

class CProbeFolder : public CQbFolder
{
public:
    explicit CProbeFolder(const CString& title)
        : CQbFolder(title)
    {
        DeletedProbes().erase(this);
    }
    ~CProbeFolder() override { DeletedProbes().insert(this); }
};

inline bool IsDeleted(const CQbObject* node)
{
    return DeletedProbes().count(node) != 0;
}

template <typename Node> Node* AddChild(CQbObject* folder, Node* node)
{
    folder->InsertChild(node, nullptr);
    return node;
}

// The document core with a root folder; the edit operations of the full
// document are not part of these tests and fail them when called. It
// records the title and modified flag each time the frames are asked to
// follow.
class CTestDocument : public CQuibelDocCore
{
public:
    explicit CTestDocument(const char* title = "Doc")
    {
        CQbObject* folder = new CProbeFolder("root");
        folder->SetID(0);
        SetRoot(folder, CTreeState());
        SetTitle(title);
        frameUpdates.clear();
    }

    void Remove(const CQbObjectVector&) override { ADD_FAILURE() << "Remove"; }
    void Insert(CQbObjectVector&, const CObjectSelection&, BOOL) override
    {
        ADD_FAILURE() << "Insert";
    }
    void Move(CQbDoc*, const CQbObjectVector&, const CObjectSelection&) override
    {
        ADD_FAILURE() << "Move";
    }
    void Modify(CQbObject*, CQbObject*) override { ADD_FAILURE() << "Modify"; }
    void Browse(const CQbObjectVector&, BOOL) override { ADD_FAILURE() << "Browse"; }
    void Sort(CQbObject*, const CQbObjectColumnComparator&) override { ADD_FAILURE() << "Sort"; }
    void NotifyRefresh(CQbObject*) override { ADD_FAILURE() << "NotifyRefresh"; }
    void ObjectsChanged(const CQbObjectVector&, const ChangeStateOptions&) override
    {
        ADD_FAILURE() << "ObjectsChanged";
    }

    void UpdateFrameCounts() override
    {
        frameUpdates.push_back(Text(m_strTitle) + (m_bModified ? " [modified]" : " [clean]"));
    }

    Strings frameUpdates;
};

// Runs a new command as the document does: execute it, add it to the
// document's history, or destroy it and answer the error text.
inline std::string RunCommand(CQuibelDocCore& document, CQbCommand* command)
{
    try {
        command->Execute();
    } catch (const CCommandExecuteError& error) {
        delete command;
        return Text(error.GetMessage());
    }
    document.GetCommandManager()->Add(command);
    return "";
}

// Moves nodes from one document into another as the document does: copies
// inserted into the target, the nodes removed from the source, each command
// in its own document's history. On a refusal both commands and the copies
// go and the error text is answered.
inline std::string MoveAcross(CQuibelDocCore& source, CQuibelDocCore& target,
    const CQbObjectVector& nodes, CQbObject* folder, CQbObject* before)
{
    const CQbObjectVector copies = CopyObjects(nodes, &source, &target);
    CCompoundInsertCommand* insert = new CCompoundInsertCommand(&target, copies, folder, before);
    CCompoundRemoveCommand* remove = new CCompoundRemoveCommand(&source, nodes);
    CCompoundCommand::Pair(insert, remove);
    try {
        insert->Execute();
    } catch (const CCommandExecuteError& error) {
        delete insert;
        delete remove;
        DeleteObjects(copies);
        return Text(error.GetMessage());
    }
    target.GetCommandManager()->Add(insert);
    source.GetCommandManager()->Add(remove);
    return "";
}

// The tree as text: "root(A(a1,a2),u)".
inline std::string Shape(const CQbObject* node)
{
    std::string text = NameOf(node);
    if (const CQbObjectVector* children = node->GetChildren()) {
        text += "(";
        for (std::size_t i = 0; i < children->size(); ++i)
            text += (i ? "," : "") + Shape((*children)[i]);
        text += ")";
    }
    return text;
}

inline std::string Describe(const char* what, const CQbObjectVector& nodes)
{
    std::string text = std::string(what) + "(";
    for (const CQbObject* node : nodes)
        text += NameOf(node) + ",";
    return text + ")";
}

// Every notification as one line, in order; listeners may share one log,
// each line then starts with the listener's name.
class CRecordingListener : public CDocumentListener
{
public:
    CRecordingListener() = default;
    CRecordingListener(const std::string& name, Strings& sharedLog)
        : prefix(name + ": ")
        , log(&sharedLog)
    {
    }

    void OnObjectsRemoved(const CQbObjectVector& parents, const CQbObjectVector& nodes) override
    {
        Record(Describe("removed", parents) + Describe("", nodes));
    }
    void OnObjectsInserted(const CQbObjectVector& nodes) override
    {
        Record(Describe("inserted", nodes));
    }
    void OnObjectsMoved(CQbObject* folder, const CQbObjectVector& nodes) override
    {
        Record(Describe("moved", {folder}) + Describe("", nodes));
    }
    void OnObjectChanged(CQbObject* node) override { Record(Describe("changed", {node})); }
    void OnFolderSorted(CQbObject* folder) override { Record(Describe("sorted", {folder})); }
    void OnFolderUpdated(CQbObject* folder) override { Record(Describe("updated", {folder})); }

    void Record(const std::string& line) { log->push_back(prefix + line); }

    std::string prefix;
    Strings calls;
    Strings* log = &calls;
};

// A view face of one document that records the cut marks and selections.
class CFakeEditable : public CQbTreeEditable
{
public:
    explicit CFakeEditable(CQbDoc* document)
        : document(document)
    {
    }

    CQbDoc* GetDocument() override { return document; }
    CObjectSelection GetDropLocation() override { return CObjectSelection(); }
    CQbObjectVector GetSelection() override { return selection; }
    CQbObject* GetFocused() override { return selection.empty() ? nullptr : selection.front(); }
    using CQbEditable::Select;
    void Select(const CQbObjectVector& nodes, BOOL) override { selection = nodes; }
    void ClearCutMark(const CQbObjectVector& nodes) override
    {
        calls.push_back(Describe("clear", nodes));
    }
    void SetCutMark(const CQbObjectVector& nodes) override
    {
        calls.push_back(Describe("mark", nodes));
    }

    CQbDoc* document;
    CQbObjectVector selection;
    Strings calls;
};

// What the shell was asked to open, in order, in place of opening it.
class CShellOpenRecorder
{
public:
    CShellOpenRecorder()
    {
        previous = SetShellOpenHook([this](const ShellOpenRequest& request) {
            opened.push_back(Text(request.target));
            return TRUE;
        });
    }
    ~CShellOpenRecorder() { SetShellOpenHook(previous); }
    CShellOpenRecorder(const CShellOpenRecorder&) = delete;
    CShellOpenRecorder& operator=(const CShellOpenRecorder&) = delete;

    Strings opened;

private:
    ShellOpenHook previous;
};

// The main window's services with one active document, or none.
class CFakeServices : public CQbApp
{
public:
    explicit CFakeServices(CQbDoc* document = nullptr)
        : document(document)
    {
    }
    CChildFrame* GetActiveFrame() override { return nullptr; }
    CQbEditor* GetActiveEditor() override { return nullptr; }
    CQbDoc* GetActiveDocument() override { return document; }
    CQbObject* GetActiveRoot() override { return document ? document->GetRoot() : nullptr; }
    void RestoreFrame() override { }
    void NewDocument() override { }

    CQbDoc* document;
};

// Every status-bar text, in order, into `lines` for as long as it lives.
class CStatusRecorder
{
public:
    explicit CStatusRecorder(Strings& lines)
    {
        previous
            = SetStatusTextWriter([&lines](const CString& text) { lines.push_back(Text(text)); });
    }
    ~CStatusRecorder() { SetStatusTextWriter(previous); }
    CStatusRecorder(const CStatusRecorder&) = delete;
    CStatusRecorder& operator=(const CStatusRecorder&) = delete;

private:
    StatusTextWriter previous;
};

// Each test starts with the default history length and an empty buffer,
// and leaves them so.
class DocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        savedLimit = CQuibelConfig::Instance().CommandLimit;
        CQuibelConfig::Instance().CommandLimit = 10;
        CObjectClipboard::Instance().Clear();
        NodeNames().clear();
    }
    void TearDown() override
    {
        CObjectClipboard::Instance().Clear();
        CQuibelConfig::Instance().CommandLimit = savedLimit;
    }

private:
    int savedLimit = 10;
};

// A document with a small tree: root (A (a1, a2, a3), B (b1 (x)), u), every
// node reporting its deletion.
class DocumentTreeTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        root = doc.GetRoot();
        A = AddChild(root, new CProbeFolder("A"));
        a1 = AddChild(A, new CProbeURL("a1"));
        a2 = AddChild(A, new CProbeURL("a2"));
        a3 = AddChild(A, new CProbeURL("a3"));
        B = AddChild(root, new CProbeFolder("B"));
        b1 = AddChild(B, new CProbeFolder("b1"));
        x = AddChild(b1, new CProbeURL("x"));
        u = AddChild(root, new CProbeURL("u"));
        doc.InsertObjects(*root->GetChildren());
    }

    CQbCommandManager& History() { return *doc.GetCommandManager(); }

public:
    CTestDocument doc;
    CQbObject* root = nullptr;
    CQbObject* A = nullptr;
    CQbObject* a1 = nullptr;
    CQbObject* a2 = nullptr;
    CQbObject* a3 = nullptr;
    CQbObject* B = nullptr;
    CQbObject* b1 = nullptr;
    CQbObject* x = nullptr;
    CQbObject* u = nullptr;
};
