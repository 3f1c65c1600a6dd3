// The public header lists every member of the type library with its
// dispatch identifier, and nothing else: a member added to one and not the
// other fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/automation/member_table.h"

namespace {

struct HeaderMember {
    std::u16string name;
    DISPID id;
};

std::u16string widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

std::vector<HeaderMember> headerMembers()
{
    std::vector<HeaderMember> list;
#define KANVO_HEADER_MEMBER(name, id) list.push_back({widen(#name), id});
    KANVO_CTLKANVO_MEMBERS(KANVO_HEADER_MEMBER)
#ifdef KANVO_CTLKANVO2_MEMBERS
    KANVO_CTLKANVO2_MEMBERS(KANVO_HEADER_MEMBER) // the later interface's own, after _ctlKanvo's
#endif
#undef KANVO_HEADER_MEMBER
    return list;
}

TEST(PublicHeader, ListsTheTypeLibrarysMembersInOrder)
{
    std::vector<HeaderMember> header = headerMembers();
    // The table has a property's get and put as two rows of one name.
    std::vector<HeaderMember> table;
    for (const kanvo::MemberSpec& m : kanvo::members()) {
        if (!table.empty() && table.back().name == m.name) continue;
        table.push_back({m.name, m.id});
    }
    ASSERT_EQ(header.size(), table.size());
    for (size_t i = 0; i < header.size(); ++i) {
        EXPECT_EQ(header[i].name, table[i].name) << "member " << i;
        EXPECT_EQ(header[i].id, table[i].id) << "member " << i;
    }
}

TEST(PublicHeader, IdentifiersAreTheLibrarys)
{
    EXPECT_EQ(*kanvo::kTypeLibrary.libid, LIBID_Kanvo);
    EXPECT_EQ(*kanvo::kTypeLibrary.creatableClass->clsid, CLSID_ctlKanvo);
    EXPECT_EQ(*kanvo::kTypeLibrary.interfaces[0]->iid, IID__ctlKanvo);
    EXPECT_EQ(*kanvo::kTypeLibrary.defaultInterface->iid, IID__ctlKanvo2);
    EXPECT_EQ(KANVO_DISPID_kanvTextWidth, 0x6003000A);
}

} // namespace
