// The identifier table's index against the plain walk of the bucket chains: random
// declarations, lookups, references, scopes going out of sight, parameters made visible
// again, entries taken out and entries linked in by other means must find and place
// exactly what walking the chain finds and places.
#include "scanner/parser/ident_lookup.h"
#include "scanner/symbols/ident_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/lexer/scan_idents.h"
#include "tests/scanner/lexer/scan_fixture.h"

namespace kaldo::test {
namespace {

bool SymbolBucket(std::size_t b) { return b == BucketOf('\\') || b == BucketOf('^'); }

std::size_t KeyBucketOf(std::string_view key, Token kind) {
    return kind == Token::Ident && !key.empty() ? BucketOf(key[0]) : 0;
}

// The lookup as a walk of the chain.
IdentEntry* WalkFind(IdentEntry* e, std::size_t bucket, std::string_view key) {
    if (SymbolBucket(bucket)) {
        while (e != nullptr && e->name.view() < key) e = e->next;
        return e != nullptr && e->name.view() == key ? e : nullptr;
    }
    while (e != nullptr &&
           (e->name.view() < key || (e->name.view() == key && (!e->active || IsMemberClass(e->identClass)))))
        e = e->next;
    return e != nullptr && e->name.view() == key && e->active ? e : nullptr;
}

// The entry a new one goes in front of, as a walk of the chain.
IdentEntry* WalkPlace(IdentEntry* e, std::size_t bucket, std::string_view key, int level) {
    if (SymbolBucket(bucket)) {
        while (e != nullptr && e->name.view() < key) e = e->next;
        return e;
    }
    while (e != nullptr && (e->name.view() < key || (e->name.view() == key && e->level > level))) e = e->next;
    return e;
}

class IdentIndexTest : public ScanFixture {
protected:
    void SetUp() override {
        Start("");
        scan.tok.CurrentPosition = {2, 0};
        scan.parse.NoDupCheck = true;  // placement is under test here, not error 21
    }
    void Key(std::string_view key, Token kind) {
        scan.tok.IdentKey = key;
        scan.tok.RawText = key;
        scan.tok.TokenKind = kind;
    }
    // A bucket's chain, in name order.
    IdentEntry* Chain(std::size_t b) {
        OrderNames(scan);
        return scan.ids.buckets[b];
    }
    // Every chain, once in name order: sorted as a walk keeps it, back links and tails
    // matching.
    void CheckChains() {
        OrderNames(scan);
        for (std::size_t b = 0; b < BucketCount; ++b) {
            const IdentEntry* before = nullptr;
            for (const IdentEntry* e = scan.ids.buckets[b]; e != nullptr; before = e, e = e->next) {
                ASSERT_EQ(e->prev, before) << "bucket " << b;
                if (before != nullptr) {
                    ASSERT_LE(before->name.view(), e->name.view()) << "bucket " << b;
                }
            }
            ASSERT_EQ(scan.ids.tails[b], before) << "bucket " << b;
        }
    }
};

// The chains in name order as a model: each bucket's entries in a list, a new entry
// inserted where the plain walk puts it.
struct ChainModel {
    std::vector<std::vector<IdentEntry*>> buckets = std::vector<std::vector<IdentEntry*>>(BucketCount);
    // The list as a chain, so the walks above run over it.
    IdentEntry* Linked(std::size_t b, std::vector<IdentEntry>& copies) const {
        copies.resize(buckets[b].size());
        for (std::size_t i = 0; i < copies.size(); ++i) copies[i] = *buckets[b][i];
        for (std::size_t i = 0; i + 1 < copies.size(); ++i) copies[i].next = &copies[i + 1];
        if (!copies.empty()) copies.back().next = nullptr;
        return copies.empty() ? nullptr : &copies[0];
    }
    // The model's entry a walk found among the copies.
    IdentEntry* Original(std::size_t b, const std::vector<IdentEntry>& copies, const IdentEntry* found) const {
        return found == nullptr ? nullptr : buckets[b][static_cast<std::size_t>(found - copies.data())];
    }
    IdentEntry* Find(std::size_t b, std::string_view key) const {
        std::vector<IdentEntry> copies;
        return Original(b, copies, WalkFind(Linked(b, copies), b, key));
    }
    // Where a new entry goes: the index of the entry the walk puts it in front of.
    std::size_t Place(std::size_t b, std::string_view key, int level) const {
        std::vector<IdentEntry> copies;
        const IdentEntry* at = WalkPlace(Linked(b, copies), b, key, level);
        return at == nullptr ? copies.size() : static_cast<std::size_t>(at - copies.data());
    }
    void Insert(std::size_t b, std::size_t at, IdentEntry* e) {
        buckets[b].insert(buckets[b].begin() + static_cast<std::ptrdiff_t>(at), e);
    }
    void Remove(IdentEntry* e) {
        for (auto& list : buckets) list.erase(std::remove(list.begin(), list.end(), e), list.end());
    }
};

// Declarations, lookups, references, scopes going out of sight, parameters made visible
// again and unlinks in random order, the chains put in name order only now and then (as
// their readers do): lookups find what the model's walk finds, and the chains once in
// order are the model's.
TEST_F(IdentIndexTest, RandomOperationsMatchTheChainWalk) {
    const std::vector<std::string> names = {"A", "AB", "ABC", "B", "I", "J", "X", "XY", "Z", "_U", "10", "\\DEF", "^R"};
    const std::vector<IdentClass> classes = {IdentClass::Var, IdentClass::Var, IdentClass::FrmParm,
                                             IdentClass::RecFld, IdentClass::Procedr, IdentClass::Type};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SetUp();
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        std::vector<IdentEntry*> linked;
        ChainModel model;  // from the table as it starts (the predefined symbols and identifiers)
        for (std::size_t b = 0; b < BucketCount; ++b)
            for (IdentEntry* e = Chain(b); e != nullptr; e = e->next) model.buckets[b].push_back(e);
        IdentEntry routine{};
        auto sameAsModel = [&](int step) {
            OrderNames(scan);
            for (std::size_t b = 0; b < BucketCount; ++b) {
                std::vector<IdentEntry*> now;
                for (IdentEntry* e = scan.ids.buckets[b]; e != nullptr; e = e->next) now.push_back(e);
                ASSERT_EQ(now, model.buckets[b]) << "seed " << seed << " step " << step << " bucket " << b;
            }
        };
        for (int step = 0; step < 1500; ++step) {
            const std::string& name = names[pick(names.size())];
            const Token kind = name == "10" ? Token::Intgr : Token::Ident;
            const std::size_t bucket = KeyBucketOf(name, kind);
            const int level = 1 + static_cast<int>(pick(5));
            scan.parse.LexicalLevel = static_cast<std::int16_t>(level);
            Key(name, kind);
            switch (pick(9)) {
                case 0:
                case 1: {  // a declaration goes where the walk puts it
                    const std::size_t at = model.Place(bucket, name, level);
                    IdentEntry* e = nullptr;
                    DeclareIdent(scan, e, true);
                    e->identClass = classes[pick(classes.size())];
                    model.Insert(bucket, at, e);
                    linked.push_back(e);
                    break;
                }
                case 2:
                case 3: {  // a lookup finds what the walk finds
                    ASSERT_EQ(FindIdent(scan, false), model.Find(bucket, name))
                        << "seed " << seed << " step " << step << " " << name;
                    break;
                }
                case 4: {  // a reference: found, or entered as undeclared where the walk puts it
                    IdentEntry* found = model.Find(bucket, name);
                    const std::size_t at = model.Place(bucket, name, level);
                    IdentEntry* e = ReferenceIdent(scan);
                    if (found != nullptr) {
                        ASSERT_EQ(e, found) << "seed " << seed << " step " << step;
                    } else {
                        ASSERT_EQ(e->level, 1);
                        model.Insert(bucket, at, e);
                        linked.push_back(e);
                    }
                    break;
                }
                case 5: {  // a scope closes: its entries go out of sight, written directly
                    for (IdentEntry* e : linked)
                        if (e->level == level) e->active = false;
                    break;
                }
                case 6: {  // a routine's parameters are made visible again
                    if (linked.empty()) break;
                    IdentEntry* q = linked[pick(linked.size())];
                    q->active = true;
                    q->nextInList = nullptr;
                    routine.firstParam = q;
                    ParametersVisibleAgain(scan, &routine);
                    break;
                }
                case 7: {  // an entry is taken out of its chain
                    if (linked.empty()) break;
                    const std::size_t i = pick(linked.size());
                    UnlinkIdent(scan, linked[i]);
                    model.Remove(linked[i]);
                    linked.erase(linked.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
                case 8: {  // a reader wants the chains in order
                    if (pick(4) == 0) sameAsModel(step);
                    break;
                }
            }
            if (HasFatalFailure()) return;
        }
        sameAsModel(1500);
        CheckChains();
        if (HasFatalFailure()) return;
    }
}

// An XREF file's entries are merged in: each in front of the table's equals at its level,
// after the file's own equals, which keep the file's order; lookups and later declarations
// see them.
TEST_F(IdentIndexTest, AnXrefFilesEntriesAreMergedIntoTheChains) {
    scan.parse.LexicalLevel = 1;
    Key("MAX", Token::Ident);
    IdentEntry* mine = nullptr;
    DeclareIdent(scan, mine, true);
    Key("MAXA", Token::Ident);
    ASSERT_EQ(FindIdent(scan, false), nullptr);

    IdentEntry loaded[3]{};
    const char* names[] = {"MAXA", "MAX", "MAX"};
    std::vector<IdentEntry*> batch;
    for (int i = 0; i < 3; ++i) {
        loaded[i].name = names[i];
        loaded[i].level = 1;
        loaded[i].active = true;
        loaded[i].identClass = IdentClass::Constnt;
        batch.push_back(&loaded[i]);
    }
    LinkLoadedIdents(scan, batch);
    CheckChains();
    // MAX (the file's two, in the file's order, in front of the table's), then MAXA.
    EXPECT_EQ(batch, (std::vector<IdentEntry*>{&loaded[1], &loaded[2], &loaded[0]}));
    EXPECT_EQ(loaded[1].next, &loaded[2]);
    EXPECT_EQ(loaded[2].next, mine);
    EXPECT_EQ(mine->next, &loaded[0]);

    Key("MAXA", Token::Ident);
    EXPECT_EQ(FindIdent(scan, false), &loaded[0]);
    Key("MAX", Token::Ident);
    EXPECT_EQ(FindIdent(scan, false), batch[0]);
    IdentEntry* after = nullptr;
    Key("MAXB", Token::Ident);
    DeclareIdent(scan, after, true);
    OrderNames(scan);
    EXPECT_EQ(loaded[0].next, after);
    EXPECT_EQ(after->prev, &loaded[0]);
    CheckChains();
}

// Random XREF merges into a random table give the chains of the plain merge pass, and the
// index finds what the chain walk finds afterwards.
TEST_F(IdentIndexTest, RandomMergesMatchThePlainMerge) {
    const std::vector<std::string> names = {"A", "AB", "B", "I", "X", "XY", "Z"};
    std::vector<IdentEntry> storage(4000);
    std::size_t used = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SetUp();
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 20; ++i) {  // declarations of the source
                scan.parse.LexicalLevel = static_cast<std::int16_t>(1 + pick(3));
                Key(names[pick(names.size())], Token::Ident);
                IdentEntry* e = nullptr;
                DeclareIdent(scan, e, true);
                e->identClass = IdentClass::Var;
                if (pick(3) == 0) e->active = false;
            }
            std::vector<IdentEntry*> batch;  // an XREF file's entries, equals included
            for (int i = 0; i < 15 && used < storage.size(); ++i) {
                IdentEntry* x = &storage[used++];
                *x = IdentEntry{};
                x->name = names[pick(names.size())];
                x->level = static_cast<std::uint8_t>(pick(3));
                x->active = pick(2) == 0;
                x->identClass = IdentClass::Constnt;
                batch.push_back(x);
            }
            std::vector<std::vector<IdentEntry*>> before(BucketCount);
            for (std::size_t b = 0; b < BucketCount; ++b)
                for (IdentEntry* e = Chain(b); e != nullptr; e = e->next) before[b].push_back(e);
            LinkLoadedIdents(scan, batch);  // leaves the batch in its merge order
            // The plain merge pass: per bucket a link that only moves forward.
            std::vector<std::size_t> link(BucketCount, 0);
            for (IdentEntry* x : batch) {
                const std::size_t b = BucketOf(x->name[0]);
                auto& chain = before[b];
                std::size_t& at = link[b];
                while (at < chain.size() && (chain[at]->name.view() < x->name.view() ||
                                             (chain[at]->name.view() == x->name.view() && chain[at]->level > x->level)))
                    ++at;
                chain.insert(chain.begin() + static_cast<std::ptrdiff_t>(at), x);
                ++at;
            }
            for (std::size_t b = 0; b < BucketCount; ++b) {
                std::vector<IdentEntry*> now;
                for (IdentEntry* e = Chain(b); e != nullptr; e = e->next) now.push_back(e);
                ASSERT_EQ(now, before[b]) << "seed " << seed << " round " << round << " bucket " << b;
            }
            CheckChains();
            if (HasFatalFailure()) return;
            for (const std::string& name : names) {
                Key(name, Token::Ident);
                const std::size_t bucket = BucketOf(name[0]);
                ASSERT_EQ(FindIdent(scan, false), WalkFind(Chain(bucket), bucket, name))
                    << "seed " << seed << " " << name;
            }
        }
    }
}

// Names new to a table, declared after XREF merges of many names: each goes where the
// chain walk puts it, so the index knows every merged name's place.
TEST_F(IdentIndexTest, DeclarationsAfterLargeMergesGoWhereTheChainWalkPutsThem) {
    std::vector<std::string> names;
    for (char first : std::string_view("ABM")) {
        for (int n = 0; n < 60; ++n) names.push_back(std::string(1, first) + std::to_string(n));
    }
    std::vector<IdentEntry> storage(600);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SetUp();
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        auto declare = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const std::string& name = names[pick(names.size())];
                const int level = 1 + static_cast<int>(pick(3));
                scan.parse.LexicalLevel = static_cast<std::int16_t>(level);
                const std::size_t bucket = BucketOf(name[0]);
                IdentEntry* const want = WalkPlace(Chain(bucket), bucket, name, level);
                Key(name, Token::Ident);
                IdentEntry* e = nullptr;
                DeclareIdent(scan, e, true);
                e->identClass = IdentClass::Var;
                OrderNames(scan);
                ASSERT_EQ(e->next, want) << "seed " << seed << " " << name;
            }
        };
        std::size_t used = 0;
        declare(20);
        for (int round = 0; round < 2; ++round) {
            std::vector<IdentEntry*> batch;
            for (int i = 0; i < 150; ++i) {
                IdentEntry* x = &storage[used++];
                *x = IdentEntry{};
                x->name = names[pick(names.size())];
                x->level = static_cast<std::uint8_t>(pick(3));
                x->active = true;
                x->identClass = IdentClass::Constnt;
                batch.push_back(x);
            }
            LinkLoadedIdents(scan, batch);
            CheckChains();
            if (HasFatalFailure()) return;
            declare(60);
            if (HasFatalFailure()) return;
        }
        CheckChains();
    }
}

// LinkLoadedIdent places an entry by its own level, in front of its equals at that level.
TEST_F(IdentIndexTest, LoadedEntriesGoInFrontOfTheirEqualsAtTheirLevel) {
    scan.parse.LexicalLevel = 2;
    Key("Q", Token::Ident);
    IdentEntry* q2 = nullptr;
    DeclareIdent(scan, q2, true);
    scan.parse.LexicalLevel = 1;
    IdentEntry* q1 = nullptr;
    DeclareIdent(scan, q1, true);

    IdentEntry loaded{};
    loaded.name = "Q";
    loaded.level = 1;
    loaded.active = true;
    LinkLoadedIdent(scan, &loaded);
    EXPECT_EQ(q2->next, &loaded);
    EXPECT_EQ(loaded.next, q1);
    EXPECT_EQ(FindIdent(scan, false), q2);
    q2->active = false;
    EXPECT_EQ(FindIdent(scan, false), &loaded);
    CheckChains();
}

}  // namespace
}  // namespace kaldo::test
