#include <gtest/gtest.h>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "linkor/base/Exception.h"
#include "linkor/base/FoldedHash.h"
#include "linkor/base/Params.h"
#include "linkor/client/Trpcl.h"
#include "linkor/wire/ELinkorError.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RegistrySandbox.h"

namespace {

// The number of records a list holds; empty slots have none.
int RecordCount(const TParams& params) {
    int records = 0;
    for (int i = 0; i < params.Size(); ++i) {
        records += params.Slot(i) != nullptr ? 1 : 0;
    }
    return records;
}

QStringList SubscriptsInOrder(const TMult& mult) {
    QStringList subscripts;
    for (int i = 0; i < mult.Size(); ++i) {
        subscripts << mult.Subscript(i);
    }
    return subscripts;
}

// b, a and c in that order, each holding its upper-case letter.
void FillBac(TMult& mult) {
    mult.SetFMultiple(QStringLiteral("b"), QStringLiteral("B"));
    mult.SetFMultiple(QStringLiteral("a"), QStringLiteral("A"));
    mult.SetFMultiple(QStringLiteral("c"), QStringLiteral("C"));
}

QString UndefinedText(const TMult& mult, const QString& subscript) {
    try {
        mult.GetFMultiple(subscript);
    } catch (const ELinkorError&) {
        ADD_FAILURE() << "an undefined subscript is a general error, not a numbered one";
    } catch (const Exception& error) {
        return error.Message();
    }
    ADD_FAILURE() << "reading an undefined subscript did not raise";
    return QString();
}

TEST(TParams, ReadingBeyondTheEndGrowsEmptySlotsAndOneUndefinedRecord) {
    TParams params;
    TParamRecord* record = params[3];
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->PType(), TParamType::undefined);
    EXPECT_TRUE(record->Value().isEmpty());
    EXPECT_EQ(record->Mult()->Count(), 0);
    EXPECT_EQ(params.Count(), 4);
    EXPECT_EQ(RecordCount(params), 1) << "slots 0 to 2 stay empty until read";
    EXPECT_EQ(params.IndexOf(record), 3);

    EXPECT_EQ(params[1]->PType(), TParamType::undefined);
    EXPECT_EQ(RecordCount(params), 2);
    EXPECT_EQ(params[3], record) << "a second read returns the same record";
    EXPECT_EQ(params.Count(), 4);
}

TEST(TParams, ARecordOwnsItsMultNamedMult) {
    TParams params;
    TMult* mult = params[0]->Mult();
    EXPECT_EQ(mult->Name(), QStringLiteral("Mult"));
    EXPECT_EQ(mult->Owner(), params[0]);
    EXPECT_EQ(params[0]->Owner(), &params);
}

TEST(TParams, SetParameterTakesOverARecordOnlyForAnEmptySlot) {
    TParams params;
    params[0]->SetValue(QStringLiteral("old"));
    TParamRecord* old = params[0];

    auto offered = std::make_unique<TParamRecord>();
    TParamRecord* offeredRaw = offered.get();
    params.SetParameter(0, offered);
    EXPECT_EQ(params[0], old);
    EXPECT_EQ(params[0]->Value(), QStringLiteral("old"));
    EXPECT_EQ(offered.get(), offeredRaw) << "a refused record stays with the caller";
    EXPECT_EQ(offeredRaw->Owner(), nullptr);

    params.SetParameter(2, offered);
    EXPECT_EQ(offered, nullptr);
    EXPECT_EQ(params.Count(), 3);
    EXPECT_EQ(params[2], offeredRaw);
    EXPECT_EQ(offeredRaw->Owner(), &params);
    EXPECT_EQ(RecordCount(params), 2) << "slot 1 is still empty";
}

TEST(TParams, NegativeIndexIsAListErrorAndChangesNothing) {
    TParams params;
    params[1];
    auto offered = std::make_unique<TParamRecord>();
    EXPECT_THROW(params.GetParameter(-1), EListError);
    EXPECT_THROW(params.SetParameter(-1, offered), EListError);
    EXPECT_NE(offered, nullptr);
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(RecordCount(params), 1);
}

TEST(TParams, ClearEmptiesTheListAndTheNextReadIsFresh) {
    TParams params;
    params[0]->SetPType(TParamType::literal);
    params[0]->SetValue(QStringLiteral("x"));
    params[0]->Mult()->SetFMultiple(QStringLiteral("s"), QStringLiteral("v"));
    params[4];
    params.Clear();
    EXPECT_EQ(params.Count(), 0);
    EXPECT_EQ(RecordCount(params), 0);
    EXPECT_EQ(params[0]->PType(), TParamType::undefined);
    EXPECT_TRUE(params[0]->Value().isEmpty());
    EXPECT_EQ(params[0]->Mult()->Count(), 0);
    EXPECT_EQ(params.Count(), 1);
}

// Clearing keeps the records to reuse: whatever a record held before must not
// show through in the next call's parameters.
TEST(TParams, RecordsReusedAfterClearStartFresh) {
    TParams params;
    for (int round = 0; round < 3; ++round) {
        TParamRecord* list = params[0];
        EXPECT_EQ(list->PType(), TParamType::undefined) << round;
        EXPECT_EQ(list->Mult()->Count(), 0) << round;
        EXPECT_FALSE(list->Mult()->Sorted()) << round;
        EXPECT_EQ(list->Mult()->Order(QString(), 1), QString()) << round;
        list->SetPType(TParamType::list);
        list->Mult()->SetSorted(true);
        list->Mult()->SetFMultiple(QStringLiteral("b"), QStringLiteral("2"));
        list->Mult()->SetFMultiple(QStringLiteral("a"), QStringLiteral("1"));
        EXPECT_EQ(list->Mult()->First(), QStringLiteral("a"));
        EXPECT_TRUE(params[2]->Value().isEmpty()) << round;
        params[2]->SetPType(TParamType::literal);
        params[2]->SetValue(QStringLiteral("kept until Clear"));
        EXPECT_EQ(RecordCount(params), 2) << "slot 1 stays empty";
        params.Clear();
        EXPECT_EQ(params.Count(), 0);
        EXPECT_EQ(RecordCount(params), 0);
    }

    // A slot emptied by Clear takes over an offered record like any empty slot.
    params[0]->SetValue(QStringLiteral("in use"));
    params.Clear();
    auto offered = std::make_unique<TParamRecord>();
    offered->SetValue(QStringLiteral("offered"));
    TParamRecord* offeredRaw = offered.get();
    params.SetParameter(0, offered);
    EXPECT_EQ(offered, nullptr);
    EXPECT_EQ(params[0], offeredRaw);
    EXPECT_EQ(params[0]->Value(), QStringLiteral("offered"));
    EXPECT_EQ(params.IndexOf(offeredRaw), 0);
}

TEST(TParams, AssignCopiesDeeplyAndFillsEmptySlots) {
    TParams source;
    source[0]->SetPType(TParamType::literal);
    source[0]->SetValue(QStringLiteral("hello"));
    source[2]->SetPType(TParamType::list);
    source[2]->Mult()->SetSorted(true);
    source[2]->Mult()->SetFMultiple(QStringLiteral("b"), QStringLiteral("2"));
    source[2]->Mult()->SetFMultiple(QStringLiteral("a"), QStringLiteral("1"));

    TParams target;
    target[5]->SetValue(QStringLiteral("replaced"));
    target.Assign(source);

    EXPECT_EQ(target.Count(), 3);
    EXPECT_EQ(target[0]->PType(), TParamType::literal);
    EXPECT_EQ(target[0]->Value(), QStringLiteral("hello"));
    EXPECT_EQ(target[1]->PType(), TParamType::undefined);
    EXPECT_EQ(source.IndexOf(source[1]), 1) << "the empty source slot was read";
    EXPECT_EQ(target[2]->PType(), TParamType::list);
    EXPECT_EQ(SubscriptsInOrder(*target[2]->Mult()), (QStringList{"a", "b"}));
    EXPECT_FALSE(target[2]->Mult()->Sorted()) << "the sort flag is not copied";

    source[0]->SetValue(QStringLiteral("changed"));
    source[2]->Mult()->SetFMultiple(QStringLiteral("a"), QStringLiteral("changed"));
    EXPECT_EQ(target[0]->Value(), QStringLiteral("hello"));
    EXPECT_EQ(target[2]->Mult()->GetFMultiple(QStringLiteral("a")), QStringLiteral("1"));

    target.Assign(target);
    EXPECT_EQ(target[0]->Value(), QStringLiteral("hello")) << "assigning to itself keeps all";
}

TEST(TParams, CountIsSixteenBitsAndRaisesARangeErrorBeyond) {
    TParams params;
    params[65534];
    EXPECT_EQ(params.Count(), 65535);
    params[65535];
    EXPECT_THROW(params.Count(), ERangeError);
    EXPECT_EQ(params.Size(), 65536);
}

TEST(TMult, CountIsSixteenBitsAndRaisesARangeErrorBeyond) {
    TMult mult;
    for (int i = 0; i < 65535; ++i) {
        mult.SetFMultiple(QString::number(i), QString());
    }
    EXPECT_EQ(mult.Count(), 65535);
    mult.SetFMultiple(QStringLiteral("one more"), QString());
    try {
        mult.Count();
        ADD_FAILURE() << "no range error";
    } catch (const ERangeError& error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("65536"))) << error.what();
    }
    EXPECT_EQ(mult.Size(), 65536);
}

TEST(TMult, WritingASubscriptAgainReplacesItsValueInPlace) {
    TMult mult;
    mult.SetFMultiple(QStringLiteral("a"), QStringLiteral("1"));
    mult.SetFMultiple(QStringLiteral("b"), QStringLiteral("2"));
    mult.SetFMultiple(QStringLiteral("a"), QStringLiteral("3"));
    EXPECT_EQ(mult.Count(), 2);
    EXPECT_EQ(mult.First(), QStringLiteral("a"));
    EXPECT_EQ(mult.GetFMultiple(QStringLiteral("a")), QStringLiteral("3"));
    EXPECT_EQ(mult.MultArray(QStringLiteral("b")), QStringLiteral("2"));
}

TEST(TMult, SubscriptsAreFoundWithoutRegardToCase) {
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        TMult mult;
        mult.SetSorted(sorted);
        mult.SetFMultiple(QStringLiteral("abc"), QStringLiteral("1"));
        mult.SetFMultiple(QStringLiteral("Äpfel"), QStringLiteral("2"));
        EXPECT_EQ(mult.GetFMultiple(QStringLiteral("ABC")), QStringLiteral("1"));
        EXPECT_EQ(mult.GetFMultiple(QStringLiteral("äPFEL")), QStringLiteral("2"));
        EXPECT_EQ(mult.Position(QStringLiteral("aBc")), mult.Position(QStringLiteral("abc")));

        mult.SetFMultiple(QStringLiteral("ABC"), QStringLiteral("3"));
        EXPECT_EQ(mult.Count(), 2);
        EXPECT_EQ(mult.GetFMultiple(QStringLiteral("abc")), QStringLiteral("3"));
        EXPECT_TRUE(SubscriptsInOrder(mult).contains(QStringLiteral("abc")))
            << "the first spelling stays";
    }
}

TEST(TMult, OrderWalksAnUnsortedListInOrderOfAddition) {
    TMult mult;
    FillBac(mult);
    EXPECT_EQ(mult.First(), QStringLiteral("b"));
    EXPECT_EQ(mult.Last(), QStringLiteral("c"));

    struct Case {
        const char* start;
        int direction;
        const char* expected;
    };
    const Case cases[] = {
        {"b", 1, "a"}, {"a", 1, "c"}, {"c", 1, ""},  {"c", -1, "a"}, {"b", -1, ""},
        {"a", 0, ""},  {"", 1, "b"},  {"", 5, "b"},  {"", 0, "c"},   {"", -1, "c"},
        {"x", 1, ""},  {"x", -1, ""}, {"A", 1, "c"}, {"C", -7, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mult.Order(QString::fromUtf8(c.start), c.direction),
                  QString::fromUtf8(c.expected))
            << "from \"" << c.start << "\" in direction " << c.direction;
    }
}

TEST(TMult, PositionAndSubscriptOutsideTheListAreEmpty) {
    TMult mult;
    EXPECT_TRUE(mult.First().isEmpty());
    EXPECT_TRUE(mult.Last().isEmpty());
    EXPECT_TRUE(mult.Order(QString(), 1).isEmpty());
    FillBac(mult);
    EXPECT_TRUE(mult.Subscript(-1).isEmpty());
    EXPECT_TRUE(mult.Subscript(mult.Count()).isEmpty());
    EXPECT_EQ(mult.Subscript(2), QStringLiteral("c"));
    EXPECT_TRUE(mult.ValueAt(-1).isEmpty());
    EXPECT_TRUE(mult.ValueAt(mult.Count()).isEmpty());
    EXPECT_EQ(mult.ValueAt(2), QStringLiteral("C"));
    EXPECT_EQ(mult.Position(QStringLiteral("a")), 1);
    EXPECT_EQ(mult.Position(QStringLiteral("x")), -1);
}

TEST(TMult, SortedSortsAtOnceAndInsertsInPlace) {
    TMult mult;
    FillBac(mult);
    mult.SetSorted(true);
    EXPECT_EQ(mult.First(), QStringLiteral("a"));
    EXPECT_EQ(mult.Last(), QStringLiteral("c"));

    mult.SetFMultiple(QStringLiteral("BB"), QStringLiteral("x"));
    mult.SetFMultiple(QStringLiteral("0"), QStringLiteral("x"));
    mult.SetFMultiple(QStringLiteral("B"), QStringLiteral("new"));
    EXPECT_EQ(SubscriptsInOrder(mult), (QStringList{"0", "a", "b", "BB", "c"}));
    EXPECT_EQ(mult.GetFMultiple(QStringLiteral("b")), QStringLiteral("new"));
    EXPECT_EQ(mult.Order(QStringLiteral("b"), 1), QStringLiteral("BB"));
    EXPECT_EQ(mult.Position(QStringLiteral("c")), 4);
}

TEST(TMult, SortedOrderHoldsWhateverMixOfAdditionsAndReads) {
    // Additions to a sorted list are merged in when the order is next read:
    // reads between additions, and additions of known subscripts, must see
    // the same order as a list sorted after every addition.
    TMult mult;
    mult.SetSorted(true);
    QMap<QString, QString> reference;  // keyed by the upper-case subscript
    quint32 seed = 7;
    for (int step = 0; step < 600; ++step) {
        seed = seed * 1103515245u + 12345u;
        const QString subscript = QStringLiteral("k%1").arg((seed >> 8) % 200);
        const QString value = QString::number(step);
        mult.SetFMultiple(step % 3 == 0 ? subscript.toUpper() : subscript, value);
        reference[subscript.toUpper()] = value;
        if (step % 7 == 0) {
            const QString probe = QStringLiteral("K%1").arg((seed >> 16) % 200);
            const int expected =
                reference.contains(probe)
                    ? static_cast<int>(std::distance(reference.begin(), reference.find(probe)))
                    : -1;
            ASSERT_EQ(mult.Position(probe), expected) << "step " << step;
        }
    }
    ASSERT_EQ(mult.Size(), reference.size());
    int position = 0;
    for (auto it = reference.cbegin(); it != reference.cend(); ++it, ++position) {
        EXPECT_EQ(mult.Subscript(position).toUpper(), it.key());
        EXPECT_EQ(mult.ValueAt(position), it.value());
    }
    EXPECT_EQ(mult.Order(QString(), 1).toUpper(), reference.firstKey());
    EXPECT_EQ(mult.Order(QString(), -1).toUpper(), reference.lastKey());
}

TEST(TMult, SwitchingSortedOffKeepsTheOrderAndFindsEverySubscript) {
    TMult mult;
    FillBac(mult);
    mult.SetSorted(true);
    mult.SetSorted(false);
    mult.SetFMultiple(QStringLiteral("AA"), QStringLiteral("x"));
    EXPECT_EQ(SubscriptsInOrder(mult), (QStringList{"a", "b", "c", "AA"}));
    for (int i = 0; i < mult.Size(); ++i) {
        EXPECT_EQ(mult.Position(mult.Subscript(i).toUpper()), i) << mult.Subscript(i).toStdString();
    }
    EXPECT_EQ(mult.GetFMultiple(QStringLiteral("B")), QStringLiteral("B"));
}

// A list reused after Clear, as a call's parameter is: a long fill, a short
// one (the index may shrink), a long one again in other letter case, sorted
// and then not; every subscript is found where it stands and nothing of an
// earlier fill is.
TEST(TMult, ClearedListsOfChangingSizeFindEverySubscript) {
    TMult mult;
    const auto fill = [&mult](int count, bool upper) {
        for (int i = 0; i < count; ++i) {
            const QString subscript = QStringLiteral("key%1").arg(i);
            mult.SetFMultiple(upper ? subscript.toUpper() : subscript, QString::number(i));
        }
    };
    struct Round {
        int count;
        bool upper;
        bool sorted;
    };
    const Round rounds[] = {{5000, false, false}, {3, true, false},  {5000, true, true},
                            {40, false, true},    {0, false, false}, {700, false, false}};
    int previous = 0;
    for (const Round& round : rounds) {
        mult.Clear();
        mult.SetSorted(round.sorted);
        fill(round.count, round.upper);
        mult.SetSorted(false);
        ASSERT_EQ(mult.Size(), round.count);
        for (int i = 0; i < std::max(round.count, previous); ++i) {
            const QString asked = QStringLiteral("KEY%1").arg(i);
            const int position = mult.Position(asked);
            if (i >= round.count) {
                ASSERT_EQ(position, -1) << asked.toStdString() << " left from an earlier fill";
                continue;
            }
            ASSERT_GE(position, 0) << asked.toStdString();
            EXPECT_EQ(mult.Subscript(position).compare(asked, Qt::CaseInsensitive), 0);
            ASSERT_EQ(mult.GetFMultiple(asked.toLower()), QString::number(i));
        }
        previous = round.count;
    }
}

// The plain model a list value must agree with: entries in order of first
// addition, found by a scan without regard to case.
class ModelList {
  public:
    void Set(const QString& subscript, const QString& value) {
        for (auto& [stored, held] : entries_) {
            if (stored.compare(subscript, Qt::CaseInsensitive) == 0) {
                held = value;
                return;
            }
        }
        entries_.emplace_back(subscript, value);
    }
    void SetAt(int position, const QString& value) { entries_[position].second = value; }
    void Clear() { entries_.clear(); }
    int Size() const { return static_cast<int>(entries_.size()); }
    const std::vector<std::pair<QString, QString>>& Entries() const { return entries_; }

  private:
    std::vector<std::pair<QString, QString>> entries_;
};

void ExpectSameAsModel(const TMult& mult, const ModelList& model, int step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(mult.Size(), model.Size()) << "after step " << step;
    for (int i = 0; i < model.Size(); ++i) {
        const auto& [subscript, value] = model.Entries()[i];
        ASSERT_EQ(mult.Subscript(i), subscript) << "after step " << step;
        ASSERT_EQ(mult.ValueAt(i), value) << subscript.toStdString() << " after step " << step;
        ASSERT_EQ(mult.Position(subscript.toUpper()), i) << subscript.toStdString();
    }
}

// Writes reach the index in batches: subscripts written again in another
// case, within one batch and across batches, values replaced by longer and
// shorter ones (so that the texts are rewritten as they grow), reads at odd
// moments and a Clear in between. After every step the list must look like
// the plain model, and keep the first spelling of each subscript.
TEST(TMult, BatchedWritesLookLikeWritesLookedUpAtOnce) {
    TMult mult;
    ModelList model;
    std::uint32_t random = 12345;
    const auto next = [&random](std::uint32_t below) {
        random = random * 1103515245u + 12345u;
        return (random >> 8) % below;
    };
    constexpr int Steps = 6000;
    for (int step = 0; step < Steps; ++step) {
        const std::uint32_t what = next(1000);
        if (what < 880) {
            // Few enough subscripts that many are written again.
            QString subscript = QStringLiteral("key%1").arg(next(700));
            if (next(2) == 0) {
                subscript = subscript.toUpper();
            }
            const QString value =
                next(8) == 0 ? QString() : QString(int(next(40)), QChar(u'a' + next(26)));
            mult.SetFMultiple(subscript, value);
            model.Set(subscript, value);
        } else if (what < 940 && model.Size() > 0) {
            const int position = static_cast<int>(next(model.Size()));
            const QString value = QString(int(next(60)), QChar(u'A' + next(26)));
            mult.SetValueAt(position, value);
            model.SetAt(position, value);
        } else if (what < 998) {
            const auto& entries = model.Entries();
            if (!entries.empty()) {
                const auto& [subscript, value] = entries[next(model.Size())];
                ASSERT_EQ(mult.GetFMultiple(subscript.toLower()), value) << "step " << step;
            }
        } else {
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsModel(mult, model, step));
            mult.Clear();
            model.Clear();
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsModel(mult, model, Steps));
}

// A long batch into an index larger than the nearest caches is taken in in
// the order of its slots. Rounds of new subscripts with earlier ones written
// again in another case (from an earlier round, from the same batch, or not
// yet written), with longer, shorter and empty values, some read at once and
// some left to pile up past the batch size: the list must end as if every
// write had been looked up at once.
TEST(TMult, LongBatchesLookLikeWritesLookedUpAtOnce) {
    TMult mult;
    // A longer list first, so that a large index is kept across the Clear.
    for (int i = 0; i < 40000; ++i) {
        mult.SetFMultiple(QStringLiteral("old%1").arg(i), QStringLiteral("x"));
    }
    ASSERT_EQ(mult.Size(), 40000);
    mult.Clear();

    std::vector<std::pair<QString, QString>> expected;
    QHash<QString, int> positions;  // by folded subscript
    const auto write = [&](const QString& subscript, const QString& value) {
        mult.SetFMultiple(subscript, value);
        const QString folded = subscript.toCaseFolded();
        const auto found = positions.constFind(folded);
        if (found == positions.constEnd()) {
            positions.insert(folded, int(expected.size()));
            expected.emplace_back(subscript, value);
        } else {
            expected[found.value()].second = value;
        }
    };
    const struct {
        int added;
        int writeAgainEvery;
    } rounds[] = {{20000, 0}, {10000, 2}, {45000, 3}, {500, 1}};
    int written = 0;
    for (const auto& round : rounds) {
        for (int i = 0; i < round.added; ++i, ++written) {
            write(QStringLiteral("key%1").arg(written), QStringLiteral("v%1").arg(written));
            if (round.writeAgainEvery != 0 && i % round.writeAgainEvery == 0) {
                const int again = (written * 7 + 3) % (written + 50);
                write(QStringLiteral("KEY%1").arg(again), QString(i % 5 == 0 ? 0 : i % 23, u'z'));
            }
        }
        SCOPED_TRACE(written);
        ASSERT_EQ(mult.Size(), qsizetype(expected.size()));
        qsizetype units = 0;
        qsizetype empty = 0;
        for (int p = 0; p < int(expected.size()); ++p) {
            const auto& [subscript, value] = expected[std::size_t(p)];
            ASSERT_EQ(mult.SubscriptView(p), subscript) << p;
            ASSERT_EQ(mult.ValueView(p), value) << subscript.toStdString();
            ASSERT_EQ(mult.Position(subscript.toLower()), p) << subscript.toStdString();
            units += subscript.size() + value.size();
            empty += value.isEmpty() ? 1 : 0;
        }
        EXPECT_EQ(mult.TextUnits(), units);
        EXPECT_EQ(mult.EmptyValues(), empty);
    }
}

// Subscripts "home<n>" whose folded hashes end in the low 20 bits of `low`:
// their home slot is the same in any index of up to 2^20 slots.
QStringList SubscriptsHomedAt(std::uint32_t low, int count) {
    constexpr std::uint32_t Mask = (1u << 20) - 1;
    QStringList found;
    char16_t text[16] = {u'h', u'o', u'm', u'e'};
    for (std::uint32_t n = 0; n < (1u << 28) && found.size() < count; ++n) {
        char16_t digits[10];
        int written = 0;
        for (std::uint32_t rest = n;; rest /= 10) {
            digits[written++] = static_cast<char16_t>(u'0' + rest % 10);
            if (rest < 10) {
                break;
            }
        }
        qsizetype size = 4;
        while (written > 0) {
            text[size++] = digits[--written];
        }
        const QStringView subscript(text, size);
        if ((FoldedHash(subscript) & Mask) == (low & Mask)) {
            found << subscript.toString();
        }
    }
    return found;
}

// A batch taken in in the order of its slots places most entries from their
// home slot and the one after alone. Subscripts homed at the last slot of a
// large index make those two wrap around its end, with the first slot free
// (the second of them goes there at once, the third is probed for) or taken
// (both are probed for), and one of them written again in another case must
// still meet its first entry across the end.
TEST(TMult, EntriesHomedAtTheEndOfALargeIndexWrapAroundIt) {
    const QStringList atEnd = SubscriptsHomedAt(~0u, 3);
    const QStringList atStart = SubscriptsHomedAt(0, 1);
    ASSERT_EQ(atEnd.size(), 3);
    ASSERT_EQ(atStart.size(), 1);
    TMult mult;
    // A longer list first, so that a large index is kept across the Clear.
    for (int i = 0; i < 40000; ++i) {
        mult.SetFMultiple(QStringLiteral("old%1").arg(i), QStringLiteral("x"));
    }
    for (const bool startTaken : {false, true}) {
        SCOPED_TRACE(startTaken);
        mult.Clear();
        std::vector<std::pair<QString, QString>> expected;
        const auto write = [&](const QString& subscript, const QString& value) {
            mult.SetFMultiple(subscript, value);
            for (auto& [stored, held] : expected) {
                if (stored.compare(subscript, Qt::CaseInsensitive) == 0) {
                    held = value;
                    return;
                }
            }
            expected.emplace_back(subscript, value);
        };
        if (startTaken) {
            write(atStart[0], QStringLiteral("start"));
        }
        write(atEnd[0], QStringLiteral("end0"));
        write(atEnd[0].toUpper(), QStringLiteral("again0"));  // its home holds it, the next is free
        write(atEnd[1], QStringLiteral("end1"));
        write(atEnd[2], QStringLiteral("end2"));
        write(atEnd[1].toUpper(), QStringLiteral("again1"));  // across the end
        // Enough more for one long batch, read only when all are written,
        // kept off the first and last slots of an index of 2^16 or more.
        for (int i = 0, added = 0; i < 20000 && added < 10000; ++i) {
            const QString subscript = QStringLiteral("key%1").arg(i);
            const std::uint32_t low = FoldedHash(subscript) & 0xFFFF;
            if (low >= 8 && low < 0xFFF8) {
                mult.SetFMultiple(subscript, QStringLiteral("v%1").arg(i));
                expected.emplace_back(subscript, QStringLiteral("v%1").arg(i));
                ++added;
            }
        }

        ASSERT_EQ(mult.Size(), qsizetype(expected.size()));
        for (int p = 0; p < int(expected.size()); ++p) {
            const auto& [subscript, value] = expected[std::size_t(p)];
            ASSERT_EQ(mult.SubscriptView(p), subscript) << p;
            ASSERT_EQ(mult.ValueView(p), value) << subscript.toStdString();
            ASSERT_EQ(mult.Position(subscript.toUpper()), p) << subscript.toStdString();
        }
    }
}

TEST(TMult, AssignFromTextLinesNumbersThemFromZero) {
    TMult mult;
    mult.SetFMultiple(QStringLiteral("old"), QStringLiteral("gone"));
    mult.Assign(QStringList{"first", "second", "third"});
    EXPECT_EQ(SubscriptsInOrder(mult), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(mult.GetFMultiple(QStringLiteral("2")), QStringLiteral("third"));
    EXPECT_EQ(mult.Position(QStringLiteral("old")), -1);
}

TEST(TMult, AssignFromAMultCopiesInListOrderAndKeepsTheTargetsFlag) {
    TMult source;
    FillBac(source);

    TMult unsorted;
    unsorted.SetFMultiple(QStringLiteral("old"), QStringLiteral("gone"));
    unsorted.Assign(source);
    EXPECT_EQ(SubscriptsInOrder(unsorted), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(unsorted.Position(QStringLiteral("old")), -1);
    source.SetFMultiple(QStringLiteral("a"), QStringLiteral("changed"));
    EXPECT_EQ(unsorted.GetFMultiple(QStringLiteral("a")), QStringLiteral("A"));

    TMult sorted;
    sorted.SetSorted(true);
    sorted.Assign(source);
    EXPECT_TRUE(sorted.Sorted());
    EXPECT_EQ(SubscriptsInOrder(sorted), (QStringList{"a", "b", "c"}));

    unsorted.Assign(unsorted);
    EXPECT_EQ(unsorted.Count(), 3) << "assigning to itself keeps all";
}

TEST(TMult, UndefinedSubscriptTextNamesTheEntry) {
    TMult bare;
    EXPECT_EQ(UndefinedText(bare, QStringLiteral("abc")),
              QStringLiteral("TMult_instance[abc]\r\nis undefined"));
    bare.SetName(QStringLiteral("Colours"));
    EXPECT_EQ(UndefinedText(bare, QStringLiteral("abc")),
              QStringLiteral("Colours[abc]\r\nis undefined"));
    EXPECT_EQ(bare.Count(), 0) << "a failed read adds nothing";

    TParams loose;
    EXPECT_EQ(UndefinedText(*loose[0]->Mult(), QStringLiteral("abc")),
              QStringLiteral("Mult[abc]\r\nis undefined"));

    QObject notAComponent;
    TParams ownedByOther(&notAComponent);
    EXPECT_EQ(UndefinedText(*ownedByOther[0]->Mult(), QStringLiteral("abc")),
              QStringLiteral("Mult[abc]\r\nis undefined"));
}

// Letter case is ignored by folding one character at a time, beyond ASCII
// too, and a subscript that differs in anything but case stays apart.
TEST(TMult, SubscriptsIgnoreLetterCaseBeyondAscii) {
    struct Case {
        const char16_t* stored;
        const char16_t* read;
        bool same;
    };
    const Case cases[] = {
        {u"abc", u"ABC", true},
        {u"\u00C4rger", u"\u00E4RGER", true},      // Ärger, äRGER
        {u"\U00010400x", u"\U00010428X", true},    // Deseret capital and small letter
        {u"\u01C5", u"\u01C6", true},              // title-case and small dz
        {u"\u03A3\u039F", u"\u03C3\u03BF", true},  // Greek capital and small sigma, omicron
        {u"abc", u"abd", false},
        {u"stra\u00DFe", u"STRASSE", false},  // one letter does not fold to two
        {u"a", u"a ", false},
        // An ASCII spelling and one with a letter beyond ASCII that folds to
        // ASCII (Kelvin sign, long s), in the first four units or after them.
        {u"keyk", u"KEY\u212A", true},
        {u"abcdefgk", u"ABCDEFG\u212A", true},
        {u"abcdefghk", u"ABCDEFGH\u212A", true},
        {u"stressed", u"\u017FTRESSED", true},
        {u"abcdk", u"abcd\u212A ", false},
    };
    for (const Case& c : cases) {
        const QString stored = QString::fromUtf16(c.stored);
        const QString read = QString::fromUtf16(c.read);
        ASSERT_EQ(stored.compare(read, Qt::CaseInsensitive) == 0, c.same) << qPrintable(read);
        TMult mult;
        mult.SetFMultiple(stored, QStringLiteral("v"));
        EXPECT_EQ(mult.Position(read) == 0, c.same)
            << qPrintable(stored) << " " << qPrintable(read);
        mult.SetFMultiple(read, QStringLiteral("w"));
        EXPECT_EQ(mult.Count(), c.same ? 1 : 2) << qPrintable(read);
        EXPECT_EQ(mult.GetFMultiple(stored), c.same ? QStringLiteral("w") : QStringLiteral("v"));
        EXPECT_EQ(mult.First(), stored) << "the first spelling is the one kept";
    }
}

TEST(TMult, UndefinedSubscriptTextNamesTheComponentAndParameter) {
    RegistrySandbox sandbox;
    TRPCLinkor component;
    component.setObjectName(QStringLiteral("RPCL"));
    EXPECT_EQ(UndefinedText(*component.Param()[0]->Mult(), QStringLiteral("abc")),
              QStringLiteral("RPCL.Param[0].Mult[abc]\r\nis undefined"));

    TRPCLinkor unnamed;
    EXPECT_EQ(UndefinedText(*unnamed.Param()[2]->Mult(), QStringLiteral("x y")),
              QStringLiteral("TRPCLinkor_instance.Param[2].Mult[x y]\r\nis undefined"));
}

}  // namespace
