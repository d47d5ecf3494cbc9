// The index that finds a listed task, event or job queue by its name and by its id without a
// walk of its list: two hash tables whose chains run through the nodes themselves (the
// ListIndexEntry in each node's memory tail), so filing a node allocates nothing but, now and
// then, a larger table. A lookup gives what a walk from the list's head would give: of the
// nodes that match, the one put at the head last. Used by the list functions only, under the
// engine lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "include/fixed_text.h"
#include "include/record_codes.h"

// A stored name as it is compared: at most 12 characters, up to its NUL.
template <std::size_t N>
std::string_view ComparableName(const char (&field)[N]) {
    return FieldText(field).substr(0, NAME_MAX_LENGTH);
}

template <class Node>
class NodeIndex {
public:
    // Files a node that was just put at the head of its list, under its name and id.
    void File(Node* node) {
        auto& entry = node->filed;
        entry.order = ++lastOrder_;
        entry.nameHash = NameHash(ComparableName(node->rec.name));
        entry.id = node->rec.id;
        if (count_ + 1 > byName_.size()) Grow();
        Insert(node);
        ++count_;
    }

    // Takes a node out of the index; a node that is not filed is left alone.
    void Unfile(Node* node) {
        auto& entry = node->filed;
        if (entry.order == 0) return;
        Detach(byName_, entry.nameHash, node, &Entry::nextByName);
        Detach(byId_, IdHash(entry.id), node, &Entry::nextById);
        entry = Entry{};
        --count_;
    }

    // Files a node again after its name or id changed in place; it keeps its place in the
    // list's order. A node that is not filed is left alone.
    void Refile(Node* node) {
        auto& entry = node->filed;
        if (entry.order == 0) return;
        const uint32_t nameHash = NameHash(ComparableName(node->rec.name));
        if (nameHash != entry.nameHash) {
            Detach(byName_, entry.nameHash, node, &Entry::nextByName);
            entry.nameHash = nameHash;
            Push(byName_, nameHash, node, &Entry::nextByName);
        }
        if (node->rec.id != entry.id) {
            Detach(byId_, IdHash(entry.id), node, &Entry::nextById);
            entry.id = node->rec.id;
            Push(byId_, IdHash(entry.id), node, &Entry::nextById);
        }
    }

    Node* FindByName(std::string_view name) const { return FindNamed(name.substr(0, NAME_MAX_LENGTH), nullptr); }

    // Whether a filed node other than self carries the name.
    bool NameTakenByOther(std::string_view name, const Node* self) const {
        return FindNamed(name.substr(0, NAME_MAX_LENGTH), self) != nullptr;
    }

    Node* FindById(int32_t id) const {
        if (byId_.empty()) return nullptr;
        const uint32_t hash = IdHash(id);
        Node* found = nullptr;
        for (Node* n = byId_[hash & Mask()]; n != nullptr; n = n->filed.nextById) {
            if (n->rec.id == id && (found == nullptr || n->filed.order > found->filed.order)) found = n;
        }
        return found;
    }

    // Forgets every node (their entries are not touched: the nodes are being released).
    void Clear() {
        std::vector<Node*>().swap(byName_);
        std::vector<Node*>().swap(byId_);
        count_ = 0;
    }

private:
    using Entry = decltype(Node::filed);
    using Next = Node* Entry::*;
    static constexpr std::size_t kFirstSize = 64;

    // FNV-1a over the compared characters.
    static uint32_t NameHash(std::string_view name) {
        uint32_t hash = 2166136261u;
        for (const char c : name) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        return hash;
    }
    static uint32_t IdHash(int32_t id) { return static_cast<uint32_t>(id) * 2654435761u; }

    std::size_t Mask() const { return byName_.size() - 1; }

    Node* FindNamed(std::string_view name, const Node* other) const {
        if (byName_.empty()) return nullptr;
        const uint32_t hash = NameHash(name);
        Node* found = nullptr;
        for (Node* n = byName_[hash & Mask()]; n != nullptr; n = n->filed.nextByName) {
            if (n == other || n->filed.nameHash != hash || ComparableName(n->rec.name) != name) continue;
            if (found == nullptr || n->filed.order > found->filed.order) found = n;
        }
        return found;
    }

    void Push(std::vector<Node*>& table, uint32_t hash, Node* node, Next next) {
        Node*& head = table[hash & Mask()];
        node->filed.*next = head;
        head = node;
    }

    void Detach(std::vector<Node*>& table, uint32_t hash, Node* node, Next next) {
        for (Node** at = &table[hash & Mask()]; *at != nullptr; at = &((*at)->filed.*next)) {
            if (*at == node) {
                *at = node->filed.*next;
                node->filed.*next = nullptr;
                return;
            }
        }
    }

    void Insert(Node* node) {
        Push(byName_, node->filed.nameHash, node, &Entry::nextByName);
        Push(byId_, IdHash(node->filed.id), node, &Entry::nextById);
    }

    // Doubles both tables (every node is in one chain of each) and files every node again.
    void Grow() {
        std::vector<Node*> nodes;
        nodes.reserve(count_);
        for (Node* head : byName_) {
            for (Node* n = head; n != nullptr; n = n->filed.nextByName) nodes.push_back(n);
        }
        const std::size_t size = byName_.empty() ? kFirstSize : byName_.size() * 2;
        byName_.assign(size, nullptr);
        byId_.assign(size, nullptr);
        for (Node* n : nodes) Insert(n);
    }

    std::vector<Node*> byName_;   // slots by name hash, a power of two in size
    std::vector<Node*> byId_;     // slots by id hash, the same size
    std::size_t count_ = 0;
    uint64_t lastOrder_ = 0;
};
