// The expected bits below are the output of tests/support/law_vectors.py, pasted in:
// the law evaluated by Python in IEEE double (53-bit) arithmetic, each result rounded
// to float with struct. Besides two ordinary frames, every row is one where carrying
// the products g²·L, g²·R or the mixing sums in 64-bit (x87 extended) precision gives
// an output one ulp away from the law; the comment above such a row says which.
#include "support/LawVectors.h"

namespace corvane {

// The rows keep the layout the script prints them in, a frame's four groups on two lines.
// clang-format off
const LawVector lawVectors[] = {
    {"defaults",
     {0x41200000, 0x41200000, 0x41200000, 0x42200000}, {0x3F800000, 0x3F800000, 0x3E4CCCCD, 0x3E4CCCCC},
     {0x3F000000, 0xBE800000}, {0x3EB33333, 0xBDCCCCCD}},
    {"gains and shares away from the defaults",
     {0x00000000, 0x41700000, 0x41700000, 0x41A00000}, {0x40000000, 0x3F000000, 0x3E99999A, 0x3F19999A},
     {0x3E99999A, 0xBF333333}, {0x3F3C28F6, 0x3E947AE2}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 0 PanR 50",
     {0x409AC7C6, 0x410201E9, 0x00000000, 0x42480000}, {0x3FC2167E, 0x3F97FE79, 0x00000000, 0x00000000},
     {0x3F5380A9, 0xBF0C39C5}, {0x3FF324B6, 0xBF45B97E}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 0 PanR 50",
     {0x40FB8DF2, 0x400661E4, 0x00000000, 0x42480000}, {0x3F9B60D2, 0x3FE51F9F, 0x00000000, 0x00000000},
     {0x3F633823, 0xBF6B139B}, {0x3FA76860, 0xC03C4EDA}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 0 PanR 50",
     {0x40E86A13, 0x40B8F865, 0x00000000, 0x42480000}, {0x3FA308C5, 0x3FB6030B, 0x00000000, 0x00000000},
     {0x3F787565, 0xBF756834}, {0x3FC98A4E, 0xBFF81B0A}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 0 PanR 50",
     {0x3FD06DB2, 0x3F021C2E, 0x00000000, 0x42480000}, {0x3FEB283B, 0x3FF97E97, 0x00000000, 0x00000000},
     {0x3F649A67, 0xBF51BEFB}, {0x4040E4DA, 0xC04738A6}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 10 PanR 40",
     {0x4056ECD7, 0x400F5ECA, 0x41200000, 0x42200000}, {0x3FD503D5, 0x3FE35371, 0x3E4CCCCD, 0x3E4CCCCC},
     {0x3F17DF59, 0xBF30F369}, {0x3F60DCEF, 0xBFB53047}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 10 PanR 40",
     {0x3F3257B6, 0x40EF307A, 0x41200000, 0x42200000}, {0x3FF71537, 0x3FA05302, 0x3E4CCCCD, 0x3E4CCCCC},
     {0x3F0984CA, 0xBF71ED60}, {0x3FA70396, 0xBF4926D8}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 10 PanR 40",
     {0x40AAB30A, 0x410B78E1, 0x41200000, 0x42200000}, {0x3FBBB862, 0x3F906C19, 0x3E4CCCCD, 0x3E4CCCCC},
     {0x3F7A0F52, 0xBF005EFD}, {0x3FC6CA4D, 0xBDB961CD}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 17 PanR 29",
     {0x40B04480, 0x3F0D9B5B, 0x41880000, 0x41E80000}, {0x3FB97E33, 0x3FF8EB6F, 0x3EAE147B, 0x3ED70A3E},
     {0x3F04151D, 0xBF3431ED}, {0xBECE4826, 0xBF9677FB}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 17 PanR 29",
     {0x4103B84A, 0x3F2014C2, 0x41880000, 0x41E80000}, {0x3F969FC5, 0x3FF7FEF6, 0x3EAE147B, 0x3ED70A3E},
     {0x3F57A09A, 0xBF0EB004}, {0xBDDF217C, 0xBF512375}},
    // through 64 bits: left and right one ulp off
    {"g^2 L and g^2 R off a midpoint, PanL 17 PanR 29",
     {0x40D2E157, 0x3FE8FC4E, 0x41880000, 0x41E80000}, {0x3FABA5DD, 0x3FE8B392, 0x3EAE147B, 0x3ED70A3E},
     {0x3F152DF2, 0xBF2AFB54}, {0xBE7126A3, 0xBF6C8CAB}},
    // through 64 bits: left one ulp off
    {"(1 - sL) tL on a midpoint, sR tR below half a 53-bit ulp",
     {0x41200000, 0x41200000, 0x41480000, 0x42200000}, {0x3F800000, 0x3F800000, 0x3E800000, 0x3E4CCCCC},
     {0x3F20A0F7, 0x22F782CD}, {0x3EF0F172, 0x3E20A0F7}},
    // through 64 bits: left one ulp off
    {"(1 - sL) tL on a midpoint, sR tR below half a 53-bit ulp",
     {0x41200000, 0x41200000, 0x41480000, 0x42200000}, {0x3F800000, 0x3F800000, 0x3E800000, 0x3E4CCCCC},
     {0x3F1CFC75, 0xA2C1621E}, {0x3EEB7AB0, 0x3E1CFC75}},
    // through 64 bits: left one ulp off
    {"(1 - sL) tL on a midpoint, sR tR below half a 53-bit ulp",
     {0x41200000, 0x41200000, 0x41480000, 0x42200000}, {0x3F800000, 0x3F800000, 0x3E800000, 0x3E4CCCCC},
     {0x3F021B15, 0xA2CF93A2}, {0x3EC328A0, 0x3E021B15}},
    // through 64 bits: left one ulp off
    {"(1 - sL) tL on a midpoint, sR tR below half a 53-bit ulp",
     {0x41200000, 0x41200000, 0x41480000, 0x42200000}, {0x3F800000, 0x3F800000, 0x3E800000, 0x3E4CCCCC},
     {0x3F0D4063, 0x228A3DC2}, {0x3ED3E094, 0x3E0D4063}},
};
// clang-format on

const int lawVectorCount = static_cast<int>(sizeof lawVectors / sizeof lawVectors[0]);

}  // namespace corvane
