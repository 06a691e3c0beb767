// The header tables of the command tree: 120 tables, each a list of keyword
// nodes ended by an entry with an empty keyword. Table 0 is a place-holder,
// table 1 holds the common commands (without their '*'), table 2 is the
// root of the main command set and table 105 the root of the service
// command set. The other numbers are given depth first through the main
// set (skipping 105), then to the service set's own tables.
//
// Columns: keyword, id without parameter, child table, 0, follow set,
// parameter type, id with parameter. -1 is no id.
//
// Shared child tables: DATA names the table of TRACe, FREQuency:FIXed the
// table of FREQuency:[CW], SYSTem:COMMunicate:LAN:ADDRess the table it
// stands in, and the service set's STATus the main set's STATus table.

#include "data/scpi/scpi_header_tables.h"

namespace romdata {

namespace {

using remote::ScpiNode;
// Short name for the sixth column of rows that take no parameter. Zero cannot serve for this,
// because type 0 is a real type: the [SENSe]:FREQuency rows use it together with an id. In the
// keyword rows below, this value goes with -1 as the id with parameter, and bit 0x20 of the follow
// set is set exactly where a real type is given. Keep the three columns in step when a command
// gains or loses its parameter. The terminators hold 0 here, so test for the empty keyword before
// reading the type.
constexpr std::uint8_t kNoType = remote::kNoParamType;

// clang-format off
constexpr ScpiNode kTable0[] = {
    {"*****",           -1,   0, 0, 0x00, kNoType,   -1},
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 1: the common commands.
constexpr ScpiNode kTable1[] = {
    {"CLS",              1,   0, 0, 0xC0, kNoType,   -1},  // *CLS
    {"ESE",              2,   0, 0, 0x30,       9,    2},  // *ESE
    {"ESR",              3,   0, 0, 0x10, kNoType,   -1},  // *ESR
    {"IDN",              4,   0, 0, 0x10, kNoType,   -1},  // *IDN
    {"IST",              5,   0, 0, 0x10, kNoType,   -1},  // *IST
    {"OPC",              6,   0, 0, 0xD0, kNoType,   -1},  // *OPC
    {"OPT",              7,   0, 0, 0x10, kNoType,   -1},  // *OPT
    {"PRE",              8,   0, 0, 0x30,       9,    8},  // *PRE
    {"RST",              9,   0, 0, 0xC0, kNoType,   -1},  // *RST
    {"SRE",             10,   0, 0, 0x30,       9,   10},  // *SRE
    {"STB",             11,   0, 0, 0x10, kNoType,   -1},  // *STB
    {"TRG",             79,   0, 0, 0xC0, kNoType,   -1},  // *TRG
    {"TST",             12,   0, 0, 0x10, kNoType,   -1},  // *TST
    {"WAI",             13,   0, 0, 0xC0, kNoType,   -1},  // *WAI
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 2: root of the main command set.
constexpr ScpiNode kTable2[] = {
    {"SYSTem",          -1,   3, 0, 0x04, kNoType,   -1},  // SYSTem
    {"STATus",          -1,  17, 0, 0x04, kNoType,   -1},  // STATus
    {"[SENSe]",         -1,  24, 0, 0x0C, kNoType,   -1},  // [SENSe]
    {"TRACe",           -1,  60, 0, 0x34,      85,   85},  // TRACe
    {"DATA",            -1,  60, 0, 0x34,      85,   85},  // DATA
    {"MEMory",          -1,  70, 0, 0x04, kNoType,   -1},  // MEMory
    {"INPut",           -1,  72, 0, 0x0C, kNoType,   -1},  // INPut
    {"FORMat",          73,  74, 0, 0x34,      22,   73},  // FORMat
    {"ROUTe",           -1,  76, 0, 0x0C, kNoType,   -1},  // ROUTe
    {"OUTPut",          -1,  81, 0, 0x0C, kNoType,   -1},  // OUTPut
    {"INITiate",        78,  91, 0, 0xC4, kNoType,   -1},  // INITiate
    {"ABORt",           82,   0, 0, 0xC0, kNoType,   -1},  // ABORt
    {"DISPlay",         -1,  93, 0, 0x04, kNoType,   -1},  // DISPlay
    {"DIAGnostic",      -1,  98, 0, 0x04, kNoType,   -1},  // DIAGnostic
    {"TEST",            -1,   0, 0, 0x30,      82,  129},  // TEST
    {"CALCulate",       -1, 103, 0, 0x04, kNoType,   -1},  // CALCulate
    {"MEASure",         -1, 113, 0, 0x04, kNoType,   -1},  // MEASure
    {"TRIGger",         -1, 114, 0, 0x04, kNoType,   -1},  // TRIGger
    {"MMEMory",         -1, 116, 0, 0x04, kNoType,   -1},  // MMEMory
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 3: SYSTem.
constexpr ScpiNode kTable3[] = {
    {"AUDio",           -1,   4, 0, 0x04, kNoType,   -1},  // SYSTem:AUDio
    {"BEEPer",          -1,   6, 0, 0x04, kNoType,   -1},  // SYSTem:BEEPer
    {"ERRor",           20,   0, 0, 0x10, kNoType,   -1},  // SYSTem:ERRor
    {"VERSion",         21,   0, 0, 0x10, kNoType,   -1},  // SYSTem:VERSion
    {"KLOCk",           22,   7, 0, 0x34,      20,   22},  // SYSTem:KLOCk
    {"SPEaker",         -1,   8, 0, 0x04, kNoType,   -1},  // SYSTem:SPEaker
    {"SECurity",        -1,   9, 0, 0x04, kNoType,   -1},  // SYSTem:SECurity
    {"COMMunicate",     -1,  10, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 4: SYSTem:AUDio.
constexpr ScpiNode kTable4[] = {
    {"BALance",         16,   0, 0, 0x30,      42,   16},  // SYSTem:AUDio:BALance
    {"VOLume",          17,   0, 0, 0x30,      42,   17},  // SYSTem:AUDio:VOLume
    {"REMote",          -1,   5, 0, 0x04, kNoType,   -1},  // SYSTem:AUDio:REMote
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 5: SYSTem:AUDio:REMote.
constexpr ScpiNode kTable5[] = {
    {"MODe",            18,   0, 0, 0x30,      15,   18},  // SYSTem:AUDio:REMote:MODe
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 6: SYSTem:BEEPer.
constexpr ScpiNode kTable6[] = {
    {"VOLume",          19,   0, 0, 0x30,      42,   19},  // SYSTem:BEEPer:VOLume
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 7: SYSTem:KLOCk.
constexpr ScpiNode kTable7[] = {
    {"LABel",           23,   0, 0, 0x30,      41,   23},  // SYSTem:KLOCk:LABel
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 8: SYSTem:SPEaker.
constexpr ScpiNode kTable8[] = {
    {"STATe",           24,   0, 0, 0x30,      20,   24},  // SYSTem:SPEaker:STATe
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 9: SYSTem:SECurity.
constexpr ScpiNode kTable9[] = {
    {"PASSword",        -1,   0, 0, 0x20,      14,   25},  // SYSTem:SECurity:PASSword
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 10: SYSTem:COMMunicate.
constexpr ScpiNode kTable10[] = {
    {"LAN",             -1,  11, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate:LAN
    {"SERial",          -1,  12, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate:SERial
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 11: SYSTem:COMMunicate:LAN.
constexpr ScpiNode kTable11[] = {
    {"ADDRess",         27,  11, 0, 0x34,      14,   27},  // SYSTem:COMMunicate:LAN:ADDRess
    {"DGATeway",        28,   0, 0, 0x30,      14,   28},  // SYSTem:COMMunicate:LAN:DGATeway
    {"ETHErnet",        29,   0, 0, 0x10, kNoType,   -1},  // SYSTem:COMMunicate:LAN:ETHErnet
    {"PORT",            30,   0, 0, 0x30,     117,   30},  // SYSTem:COMMunicate:LAN:PORT
    {"SMASk",           31,   0, 0, 0x30,      14,   31},  // SYSTem:COMMunicate:LAN:SMASk
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 12: SYSTem:COMMunicate:SERial.
constexpr ScpiNode kTable12[] = {
    {"ADDRess",         32,   0, 0, 0x30,      14,   32},  // SYSTem:COMMunicate:SERial:ADDRess
    {"BYTeesc",         35,   0, 0, 0x30,      20,   35},  // SYSTem:COMMunicate:SERial:BYTeesc
    {"CONTrol",         -1,  13, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate:SERial:CONTrol
    {"MODE",            36,   0, 0, 0x30,     118,   36},  // SYSTem:COMMunicate:SERial:MODE
    {"PORT",            39,   0, 0, 0x30,     117,   39},  // SYSTem:COMMunicate:SERial:PORT
    {"[RECeive]",       -1,  14, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate:SERial:[RECeive]
    {"TRANsmit",        -1,  16, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate:SERial:TRANsmit
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 13: SYSTem:COMMunicate:SERial:CONTrol.
constexpr ScpiNode kTable13[] = {
    {"RTS",             41,   0, 0, 0x30,     119,   41},  // SYSTem:COMMunicate:SERial:CONTrol:RTS
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 14: SYSTem:COMMunicate:SERial:[RECeive].
constexpr ScpiNode kTable14[] = {
    {"BAUD",            33,   0, 0, 0x30,     117,   33},  // SYSTem:COMMunicate:SERial:[RECeive]:BAUD
    {"BITS",            34,   0, 0, 0x30,      15,   34},  // SYSTem:COMMunicate:SERial:[RECeive]:BITS
    {"PACE",            37,   0, 0, 0x30,     120,   37},  // SYSTem:COMMunicate:SERial:[RECeive]:PACE
    {"[TYPE]",          -1,  15, 0, 0x04, kNoType,   -1},  // SYSTem:COMMunicate:SERial:[RECeive]:[TYPE]
    {"SBITs",           40,   0, 0, 0x30,      15,   40},  // SYSTem:COMMunicate:SERial:[RECeive]:SBITs
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 15: SYSTem:COMMunicate:SERial:[RECeive]:[TYPE].
constexpr ScpiNode kTable15[] = {
    {"PARity",          38,   0, 0, 0x30,     121,   38},  // SYSTem:COMMunicate:SERial:[RECeive]:[TYPE]:PARity
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 16: SYSTem:COMMunicate:SERial:TRANsmit.
constexpr ScpiNode kTable16[] = {
    {"AUTO",            42,   0, 0, 0x10, kNoType,   -1},  // SYSTem:COMMunicate:SERial:TRANsmit:AUTO
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 17: STATus.
constexpr ScpiNode kTable17[] = {
    {"OPERation",       46,  18, 0, 0x14, kNoType,   -1},  // STATus:OPERation
    {"QUEStionable",    56,  20, 0, 0x14, kNoType,   -1},  // STATus:QUEStionable
    {"QUEue",           44,  21, 0, 0x14, kNoType,   -1},  // STATus:QUEue
    {"PRESet",          45,   0, 0, 0xC0, kNoType,   -1},  // STATus:PRESet
    {"EXTension",       61,  22, 0, 0x14, kNoType,   -1},  // STATus:EXTension
    {"TRACe",           66,  23, 0, 0x14, kNoType,   -1},  // STATus:TRACe
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 18: STATus:OPERation.
constexpr ScpiNode kTable18[] = {
    {"EVENt",           46,   0, 0, 0x10, kNoType,   -1},  // STATus:OPERation:EVENt
    {"CONDition",       47,   0, 0, 0x10, kNoType,   -1},  // STATus:OPERation:CONDition
    {"ENABle",          48,   0, 0, 0x30,       9,   48},  // STATus:OPERation:ENABle
    {"PTRansition",     49,   0, 0, 0x30,       9,   49},  // STATus:OPERation:PTRansition
    {"NTRansition",     50,   0, 0, 0x30,       9,   50},  // STATus:OPERation:NTRansition
    {"SWEeping",        51,  19, 0, 0x14, kNoType,   -1},  // STATus:OPERation:SWEeping
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 19: STATus:OPERation:SWEeping.
constexpr ScpiNode kTable19[] = {
    {"EVENt",           51,   0, 0, 0x10, kNoType,   -1},  // STATus:OPERation:SWEeping:EVENt
    {"CONDition",       52,   0, 0, 0x10, kNoType,   -1},  // STATus:OPERation:SWEeping:CONDition
    {"ENABle",          53,   0, 0, 0x30,       9,   53},  // STATus:OPERation:SWEeping:ENABle
    {"PTRansition",     54,   0, 0, 0x30,       9,   54},  // STATus:OPERation:SWEeping:PTRansition
    {"NTRansition",     55,   0, 0, 0x30,       9,   55},  // STATus:OPERation:SWEeping:NTRansition
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 20: STATus:QUEStionable.
constexpr ScpiNode kTable20[] = {
    {"EVENt",           56,   0, 0, 0x10, kNoType,   -1},  // STATus:QUEStionable:EVENt
    {"CONDition",       57,   0, 0, 0x10, kNoType,   -1},  // STATus:QUEStionable:CONDition
    {"ENABle",          58,   0, 0, 0x30,       9,   58},  // STATus:QUEStionable:ENABle
    {"PTRansition",     59,   0, 0, 0x30,       9,   59},  // STATus:QUEStionable:PTRansition
    {"NTRansition",     60,   0, 0, 0x30,       9,   60},  // STATus:QUEStionable:NTRansition
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 21: STATus:QUEue.
constexpr ScpiNode kTable21[] = {
    {"NEXT",            44,   0, 0, 0x10, kNoType,   -1},  // STATus:QUEue:NEXT
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 22: STATus:EXTension.
constexpr ScpiNode kTable22[] = {
    {"EVENt",           61,   0, 0, 0x10, kNoType,   -1},  // STATus:EXTension:EVENt
    {"CONDition",       62,   0, 0, 0x10, kNoType,   -1},  // STATus:EXTension:CONDition
    {"ENABle",          63,   0, 0, 0x30,       9,   63},  // STATus:EXTension:ENABle
    {"PTRansition",     64,   0, 0, 0x30,       9,   64},  // STATus:EXTension:PTRansition
    {"NTRansition",     65,   0, 0, 0x30,       9,   65},  // STATus:EXTension:NTRansition
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 23: STATus:TRACe.
constexpr ScpiNode kTable23[] = {
    {"EVENt",           66,   0, 0, 0x10, kNoType,   -1},  // STATus:TRACe:EVENt
    {"CONDition",       67,   0, 0, 0x10, kNoType,   -1},  // STATus:TRACe:CONDition
    {"ENABle",          68,   0, 0, 0x30,       9,   68},  // STATus:TRACe:ENABle
    {"PTRansition",     69,   0, 0, 0x30,       9,   69},  // STATus:TRACe:PTRansition
    {"NTRansition",     70,   0, 0, 0x30,       9,   70},  // STATus:TRACe:NTRansition
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 24: [SENSe].
constexpr ScpiNode kTable24[] = {
    {"BANDwidth",      131,  25, 0, 0x34,       0,  131},  // [SENSe]:BANDwidth
    {"BWIDth",         131,  26, 0, 0x34,       0,  131},  // [SENSe]:BWIDth
    {"FREQuency",      132,  27, 0, 0x34,       0,  132},  // [SENSe]:FREQuency
    {"DETector",       148,  32, 0, 0x34,      26,  148},  // [SENSe]:DETector
    {"FUNCtion",       150,  33, 0, 0x34,      41,  150},  // [SENSe]:FUNCtion
    {"GCONtrol",       154,  36, 0, 0x34,      30,  154},  // [SENSe]:GCONtrol
    {"DEModulation",   157,   0, 0, 0x30,      18,  157},  // [SENSe]:DEModulation
    {"DATA",           158,   0, 0, 0x30,      14,  158},  // [SENSe]:DATA
    {"SWEep",           -1,  41, 0, 0x04, kNoType,   -1},  // [SENSe]:SWEep
    {"MSCan",           -1,  45, 0, 0x04, kNoType,   -1},  // [SENSe]:MSCan
    {"ROSCillator",     -1,  48, 0, 0x04, kNoType,   -1},  // [SENSe]:ROSCillator
    {"VOLTage",         -1,  51, 0, 0x04, kNoType,   -1},  // [SENSe]:VOLTage
    {"LIST",            -1,  56, 0, 0x04, kNoType,   -1},  // [SENSe]:LIST
    {"DSCan",           -1,  58, 0, 0x04, kNoType,   -1},  // [SENSe]:DSCan
    {"CORRection",      -1,  59, 0, 0x04, kNoType,   -1},  // [SENSe]:CORRection
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 25: [SENSe]:BANDwidth.
constexpr ScpiNode kTable25[] = {
    {"[RESolution]",   131,   0, 0, 0x30,       0,  131},  // [SENSe]:BANDwidth:[RESolution]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 26: [SENSe]:BWIDth.
constexpr ScpiNode kTable26[] = {
    {"[RESolution]",   131,   0, 0, 0x30,       0,  131},  // [SENSe]:BWIDth:[RESolution]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 27: [SENSe]:FREQuency.
constexpr ScpiNode kTable27[] = {
    {"[CW]",           132,  28, 0, 0x34,       0,  132},  // [SENSe]:FREQuency:[CW]
    {"FIXed",          132,  28, 0, 0x34,       0,  132},  // [SENSe]:FREQuency:FIXed
    {"STARt",          136,   0, 0, 0x30,       0,  136},  // [SENSe]:FREQuency:STARt
    {"STOP",           137,   0, 0, 0x30,       0,  137},  // [SENSe]:FREQuency:STOP
    {"MODE",           138,   0, 0, 0x30,      47,  138},  // [SENSe]:FREQuency:MODE
    {"DSCan",           -1,  30, 0, 0x0C, kNoType,   -1},  // [SENSe]:FREQuency:DSCan
    {"SPAN",           139,   0, 0, 0x30,       0,  139},  // [SENSe]:FREQuency:SPAN
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 28: [SENSe]:FREQuency:[CW].
constexpr ScpiNode kTable28[] = {
    {"STEP",           133,  29, 0, 0x34,       0,  133},  // [SENSe]:FREQuency:[CW]:STEP
    {"AFC",            135,   0, 0, 0x30,      20,  135},  // [SENSe]:FREQuency:[CW]:AFC
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 29: [SENSe]:FREQuency:[CW]:STEP.
constexpr ScpiNode kTable29[] = {
    {"[INCRement]",    133,   0, 0, 0x30,       0,  133},  // [SENSe]:FREQuency:[CW]:STEP:[INCRement]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 30: [SENSe]:FREQuency:DSCan.
constexpr ScpiNode kTable30[] = {
    {"STARt",          140,   0, 0, 0x30,       0,  140},  // [SENSe]:FREQuency:DSCan:STARt
    {"STOP",           141,   0, 0, 0x30,       0,  141},  // [SENSe]:FREQuency:DSCan:STOP
    {"MARKer",         142,   0, 0, 0x30,       0,  142},  // [SENSe]:FREQuency:DSCan:MARKer
    {"CENTer",         143,   0, 0, 0x30,       0,  143},  // [SENSe]:FREQuency:DSCan:CENTer
    {"SPAN",           144,   0, 0, 0x30,       0,  144},  // [SENSe]:FREQuency:DSCan:SPAN
    {"RESolution",      -1,  31, 0, 0x04, kNoType,   -1},  // [SENSe]:FREQuency:DSCan:RESolution
    {"SPEed",          146,   0, 0, 0x30,     108,  146},  // [SENSe]:FREQuency:DSCan:SPEed
    {"FCHannel",       147,   0, 0, 0x30,      20,  147},  // [SENSe]:FREQuency:DSCan:FCHannel
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 31: [SENSe]:FREQuency:DSCan:RESolution.
constexpr ScpiNode kTable31[] = {
    {"AUTO",           145,   0, 0, 0x30,      20,  145},  // [SENSe]:FREQuency:DSCan:RESolution:AUTO
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 32: [SENSe]:DETector.
constexpr ScpiNode kTable32[] = {
    {"[FUNCtion]",     148,   0, 0, 0x30,      26,  148},  // [SENSe]:DETector:[FUNCtion]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 33: [SENSe]:FUNCtion.
constexpr ScpiNode kTable33[] = {
    {"CONCurrent",     149,   0, 0, 0x30,      20,  149},  // [SENSe]:FUNCtion:CONCurrent
    {"[ON]",           150,  34, 0, 0x34,      41,  150},  // [SENSe]:FUNCtion:[ON]
    {"OFF",            152,  35, 0, 0x34,      41,  152},  // [SENSe]:FUNCtion:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 34: [SENSe]:FUNCtion:[ON].
constexpr ScpiNode kTable34[] = {
    {"COUNt",          151,   0, 0, 0x10, kNoType,   -1},  // [SENSe]:FUNCtion:[ON]:COUNt
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 35: [SENSe]:FUNCtion:OFF.
constexpr ScpiNode kTable35[] = {
    {"COUNt",          153,   0, 0, 0x10, kNoType,   -1},  // [SENSe]:FUNCtion:OFF:COUNt
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 36: [SENSe]:GCONtrol.
constexpr ScpiNode kTable36[] = {
    {"[FIXed]",        154,  37, 0, 0x34,      30,  154},  // [SENSe]:GCONtrol:[FIXed]
    {"MGC",            154,  39, 0, 0x34,      30,  154},  // [SENSe]:GCONtrol:MGC
    {"MODE",           156,   0, 0, 0x30,      29,  156},  // [SENSe]:GCONtrol:MODE
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 37: [SENSe]:GCONtrol:[FIXed].
constexpr ScpiNode kTable37[] = {
    {"STEP",           155,  38, 0, 0x34,      30,  155},  // [SENSe]:GCONtrol:[FIXed]:STEP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 38: [SENSe]:GCONtrol:[FIXed]:STEP.
constexpr ScpiNode kTable38[] = {
    {"[INCRement]",    155,   0, 0, 0x30,      30,  155},  // [SENSe]:GCONtrol:[FIXed]:STEP:[INCRement]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 39: [SENSe]:GCONtrol:MGC.
constexpr ScpiNode kTable39[] = {
    {"STEP",           155,  40, 0, 0x34,      30,  155},  // [SENSe]:GCONtrol:MGC:STEP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 40: [SENSe]:GCONtrol:MGC:STEP.
constexpr ScpiNode kTable40[] = {
    {"[INCRement]",    155,   0, 0, 0x30,      30,  155},  // [SENSe]:GCONtrol:MGC:STEP:[INCRement]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 41: [SENSe]:SWEep.
constexpr ScpiNode kTable41[] = {
    {"COUNt",          159,   0, 0, 0x30,      43,  159},  // [SENSe]:SWEep:COUNt
    {"DIRection",      160,   0, 0, 0x30,      44,  160},  // [SENSe]:SWEep:DIRection
    {"DWELl",          161,   0, 0, 0x30,      46,  161},  // [SENSe]:SWEep:DWELl
    {"STEP",           162,   0, 0, 0x30,       0,  162},  // [SENSe]:SWEep:STEP
    {"HOLD",            -1,  42, 0, 0x04, kNoType,   -1},  // [SENSe]:SWEep:HOLD
    {"CONTrol",        166,  43, 0, 0x34,      41,  166},  // [SENSe]:SWEep:CONTrol
    {"SUPPress",       164,  44, 0, 0xC4, kNoType,   -1},  // [SENSe]:SWEep:SUPPress
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 42: [SENSe]:SWEep:HOLD.
constexpr ScpiNode kTable42[] = {
    {"TIME",           163,   0, 0, 0x30,       5,  163},  // [SENSe]:SWEep:HOLD:TIME
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 43: [SENSe]:SWEep:CONTrol.
constexpr ScpiNode kTable43[] = {
    {"[ON]",           166,   0, 0, 0x30,      41,  166},  // [SENSe]:SWEep:CONTrol:[ON]
    {"OFF",            167,   0, 0, 0x30,      41,  167},  // [SENSe]:SWEep:CONTrol:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 44: [SENSe]:SWEep:SUPPress.
constexpr ScpiNode kTable44[] = {
    {"SORT",           165,   0, 0, 0xC0, kNoType,   -1},  // [SENSe]:SWEep:SUPPress:SORT
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 45: [SENSe]:MSCan.
constexpr ScpiNode kTable45[] = {
    {"COUNt",          168,   0, 0, 0x30,      43,  168},  // [SENSe]:MSCan:COUNt
    {"DIRection",      169,   0, 0, 0x30,      44,  169},  // [SENSe]:MSCan:DIRection
    {"DWELl",          170,   0, 0, 0x30,      46,  170},  // [SENSe]:MSCan:DWELl
    {"CONTrol",        172,  46, 0, 0x34,      41,  172},  // [SENSe]:MSCan:CONTrol
    {"HOLD",            -1,  47, 0, 0x04, kNoType,   -1},  // [SENSe]:MSCan:HOLD
    {"CHANnel",        174,   0, 0, 0x30,      81,  174},  // [SENSe]:MSCan:CHANnel
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 46: [SENSe]:MSCan:CONTrol.
constexpr ScpiNode kTable46[] = {
    {"[ON]",           172,   0, 0, 0x30,      41,  172},  // [SENSe]:MSCan:CONTrol:[ON]
    {"OFF",            173,   0, 0, 0x30,      41,  173},  // [SENSe]:MSCan:CONTrol:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 47: [SENSe]:MSCan:HOLD.
constexpr ScpiNode kTable47[] = {
    {"TIME",           171,   0, 0, 0x30,       5,  171},  // [SENSe]:MSCan:HOLD:TIME
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 48: [SENSe]:ROSCillator.
constexpr ScpiNode kTable48[] = {
    {"[INTernal]",      -1,  49, 0, 0x04, kNoType,   -1},  // [SENSe]:ROSCillator:[INTernal]
    {"EXTernal",        -1,  50, 0, 0x04, kNoType,   -1},  // [SENSe]:ROSCillator:EXTernal
    {"SOURce",         175,   0, 0, 0x30,      80,  175},  // [SENSe]:ROSCillator:SOURce
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 49: [SENSe]:ROSCillator:[INTernal].
constexpr ScpiNode kTable49[] = {
    {"FREQuency",      176,   0, 0, 0x10, kNoType,   -1},  // [SENSe]:ROSCillator:[INTernal]:FREQuency
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 50: [SENSe]:ROSCillator:EXTernal.
constexpr ScpiNode kTable50[] = {
    {"FREQuency",      177,   0, 0, 0x10, kNoType,   -1},  // [SENSe]:ROSCillator:EXTernal:FREQuency
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 51: [SENSe]:VOLTage.
constexpr ScpiNode kTable51[] = {
    {"AC",              -1,  52, 0, 0x04, kNoType,   -1},  // [SENSe]:VOLTage:AC
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 52: [SENSe]:VOLTage:AC.
constexpr ScpiNode kTable52[] = {
    {"RANGe",          178,  53, 0, 0x34,      30,  178},  // [SENSe]:VOLTage:AC:RANGe
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 53: [SENSe]:VOLTage:AC:RANGe.
constexpr ScpiNode kTable53[] = {
    {"[UPPer]",        178,  54, 0, 0x34,      30,  178},  // [SENSe]:VOLTage:AC:RANGe:[UPPer]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 54: [SENSe]:VOLTage:AC:RANGe:[UPPer].
constexpr ScpiNode kTable54[] = {
    {"STEP",           179,  55, 0, 0x34,      30,  179},  // [SENSe]:VOLTage:AC:RANGe:[UPPer]:STEP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 55: [SENSe]:VOLTage:AC:RANGe:[UPPer]:STEP.
constexpr ScpiNode kTable55[] = {
    {"[INCRement]",    179,   0, 0, 0x30,      30,  179},  // [SENSe]:VOLTage:AC:RANGe:[UPPer]:STEP:[INCRement]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 56: [SENSe]:LIST.
constexpr ScpiNode kTable56[] = {
    {"FREQuency",      180,  57, 0, 0x34,     112,  180},  // [SENSe]:LIST:FREQuency
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 57: [SENSe]:LIST:FREQuency.
constexpr ScpiNode kTable57[] = {
    {"POINts",         181,   0, 0, 0x30,      40,  181},  // [SENSe]:LIST:FREQuency:POINts
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 58: [SENSe]:DSCan.
constexpr ScpiNode kTable58[] = {
    {"COUNt",          182,   0, 0, 0x30,      43,  182},  // [SENSe]:DSCan:COUNt
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 59: [SENSe]:CORRection.
constexpr ScpiNode kTable59[] = {
    {"ANTenna",        183,   0, 0, 0x30,     116,  183},  // [SENSe]:CORRection:ANTenna
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 60: TRACe.
constexpr ScpiNode kTable60[] = {
    {"CATalog",         84,   0, 0, 0x10, kNoType,   -1},  // TRACe:CATalog
    {"[DATA]",          -1,   0, 0, 0x30,      85,   85},  // TRACe:[DATA]
    {"FEED",            -1,  61, 0, 0x34,      48,   86},  // TRACe:FEED
    {"LIMit",           -1,  62, 0, 0x34,      49,   88},  // TRACe:LIMit
    {"POINts",          -1,  63, 0, 0x34,      52,   89},  // TRACe:POINts
    {"VALue",           -1,   0, 0, 0x30,      87,   91},  // TRACe:VALue
    {"UDP",             92,  64, 0, 0x34,     105,   92},  // TRACe:UDP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 61: TRACe:FEED.
constexpr ScpiNode kTable61[] = {
    {"CONTrol",         -1,   0, 0, 0x30,      50,   87},  // TRACe:FEED:CONTrol
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 62: TRACe:LIMit.
constexpr ScpiNode kTable62[] = {
    {"[UPPer]",         -1,   0, 0, 0x30,      49,   88},  // TRACe:LIMit:[UPPer]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 63: TRACe:POINts.
constexpr ScpiNode kTable63[] = {
    {"AUTO",            -1,   0, 0, 0x30,      48,   90},  // TRACe:POINts:AUTO
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 64: TRACe:UDP.
constexpr ScpiNode kTable64[] = {
    {"TAG",             -1,  65, 0, 0x24,     100,   94},  // TRACe:UDP:TAG
    {"FLAG",            -1,  66, 0, 0x24,     100,   96},  // TRACe:UDP:FLAG
    {"DEFault",         -1,  67, 0, 0x04, kNoType,   -1},  // TRACe:UDP:DEFault
    {"DELete",          -1,   0, 0, 0x20,     111,   93},  // TRACe:UDP:DELete
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 65: TRACe:UDP:TAG.
constexpr ScpiNode kTable65[] = {
    {"[ON]",            -1,   0, 0, 0x20,     100,   94},  // TRACe:UDP:TAG:[ON]
    {"OFF",             -1,   0, 0, 0x20,     100,   95},  // TRACe:UDP:TAG:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 66: TRACe:UDP:FLAG.
constexpr ScpiNode kTable66[] = {
    {"[ON]",            -1,   0, 0, 0x20,     100,   96},  // TRACe:UDP:FLAG:[ON]
    {"OFF",             -1,   0, 0, 0x20,     100,   97},  // TRACe:UDP:FLAG:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 67: TRACe:UDP:DEFault.
constexpr ScpiNode kTable67[] = {
    {"TAG",             -1,  68, 0, 0x24,     100,   98},  // TRACe:UDP:DEFault:TAG
    {"FLAG",            -1,  69, 0, 0x24,     100,  100},  // TRACe:UDP:DEFault:FLAG
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 68: TRACe:UDP:DEFault:TAG.
constexpr ScpiNode kTable68[] = {
    {"[ON]",            -1,   0, 0, 0x20,     100,   98},  // TRACe:UDP:DEFault:TAG:[ON]
    {"OFF",             -1,   0, 0, 0x20,     100,   99},  // TRACe:UDP:DEFault:TAG:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 69: TRACe:UDP:DEFault:FLAG.
constexpr ScpiNode kTable69[] = {
    {"[ON]",            -1,   0, 0, 0x20,     100,  100},  // TRACe:UDP:DEFault:FLAG:[ON]
    {"OFF",             -1,   0, 0, 0x20,     100,  101},  // TRACe:UDP:DEFault:FLAG:OFF
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 70: MEMory.
constexpr ScpiNode kTable70[] = {
    {"CLEar",           -1,   0, 0, 0x20,      53,  106},  // MEMory:CLEar
    {"COPY",            -1,   0, 0, 0x20,      54,  107},  // MEMory:COPY
    {"EXCHange",        -1,   0, 0, 0x20,      54,  108},  // MEMory:EXCHange
    {"CONTents",        -1,  71, 0, 0x34,      55,  109},  // MEMory:CONTents
    {"SORT",            -1,   0, 0, 0x20,      84,  111},  // MEMory:SORT
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 71: MEMory:CONTents.
constexpr ScpiNode kTable71[] = {
    {"MPAR",            -1,   0, 0, 0x30,      76,  110},  // MEMory:CONTents:MPAR
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 72: INPut.
constexpr ScpiNode kTable72[] = {
    {"ATTenuation",     -1,  73, 0, 0x04, kNoType,   -1},  // INPut:ATTenuation
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 73: INPut:ATTenuation.
constexpr ScpiNode kTable73[] = {
    {"STATe",          185,   0, 0, 0x30,      20,  185},  // INPut:ATTenuation:STATe
    {"AUTO",           186,   0, 0, 0x30,      20,  186},  // INPut:ATTenuation:AUTO
    {"MODE",           187,   0, 0, 0x30,     104,  187},  // INPut:ATTenuation:MODE
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 74: FORMat.
constexpr ScpiNode kTable74[] = {
    {"BORDer",          72,   0, 0, 0x30,      21,   72},  // FORMat:BORDer
    {"[DATA]",          73,   0, 0, 0x30,      22,   73},  // FORMat:[DATA]
    {"SREGister",       74,   0, 0, 0x30,      23,   74},  // FORMat:SREGister
    {"MEMory",          75,   0, 0, 0x30,      22,   75},  // FORMat:MEMory
    {"DIAGnostic",      -1,  75, 0, 0x04, kNoType,   -1},  // FORMat:DIAGnostic
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 75: FORMat:DIAGnostic.
constexpr ScpiNode kTable75[] = {
    {"MONitor",         76,   0, 0, 0x30,      22,   76},  // FORMat:DIAGnostic:MONitor
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 76: ROUTe.
constexpr ScpiNode kTable76[] = {
    {"CLOSe",           -1,  77, 0, 0x34,      16,  189},  // ROUTe:CLOSe
    {"OPEN",            -1,  78, 0, 0x04, kNoType,   -1},  // ROUTe:OPEN
    {"SELect",          -1,   0, 0, 0x20,      37,  192},  // ROUTe:SELect
    {"PATH",            -1,  79, 0, 0x34,      24,  193},  // ROUTe:PATH
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 77: ROUTe:CLOSe.
constexpr ScpiNode kTable77[] = {
    {"STATe",          191,   0, 0, 0x30,      40,  191},  // ROUTe:CLOSe:STATe
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 78: ROUTe:OPEN.
constexpr ScpiNode kTable78[] = {
    {"ALL",            190,   0, 0, 0xC0, kNoType,   -1},  // ROUTe:OPEN:ALL
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 79: ROUTe:PATH.
constexpr ScpiNode kTable79[] = {
    {"[DEFine]",        -1,   0, 0, 0x30,      24,  193},  // ROUTe:PATH:[DEFine]
    {"CATalog",        194,   0, 0, 0x10, kNoType,   -1},  // ROUTe:PATH:CATalog
    {"DELete",          -1,  80, 0, 0x24,      81,  195},  // ROUTe:PATH:DELete
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 80: ROUTe:PATH:DELete.
constexpr ScpiNode kTable80[] = {
    {"[NAME]",          -1,   0, 0, 0x20,      81,  195},  // ROUTe:PATH:DELete:[NAME]
    {"ALL",            196,   0, 0, 0xC0, kNoType,   -1},  // ROUTe:PATH:DELete:ALL
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 81: OUTPut.
constexpr ScpiNode kTable81[] = {
    {"SQUelch",        199,  82, 0, 0x34,      20,  199},  // OUTPut:SQUelch
    {"TONE",           203,  86, 0, 0x34,      20,  203},  // OUTPut:TONE
    {"BITAux",         207,  89, 0, 0x3C,      20,  207},  // OUTPut:BITAux
    {"BYTAux",         208,  90, 0, 0x34,      15,  208},  // OUTPut:BYTAux
    {"AUXMode",        209,   0, 0, 0x30,     106,  209},  // OUTPut:AUXMode
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 82: OUTPut:SQUelch.
constexpr ScpiNode kTable82[] = {
    {"[STATe]",        199,   0, 0, 0x30,      20,  199},  // OUTPut:SQUelch:[STATe]
    {"CONTrol",        202,   0, 0, 0x30,      91,  202},  // OUTPut:SQUelch:CONTrol
    {"THReshold",      200,  83, 0, 0x34,      30,  200},  // OUTPut:SQUelch:THReshold
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 83: OUTPut:SQUelch:THReshold.
constexpr ScpiNode kTable83[] = {
    {"[UPPer]",        200,  84, 0, 0x34,      30,  200},  // OUTPut:SQUelch:THReshold:[UPPer]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 84: OUTPut:SQUelch:THReshold:[UPPer].
constexpr ScpiNode kTable84[] = {
    {"STEP",           201,  85, 0, 0x34,      30,  201},  // OUTPut:SQUelch:THReshold:[UPPer]:STEP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 85: OUTPut:SQUelch:THReshold:[UPPer]:STEP.
constexpr ScpiNode kTable85[] = {
    {"[INCRement]",    201,   0, 0, 0x30,      30,  201},  // OUTPut:SQUelch:THReshold:[UPPer]:STEP:[INCRement]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 86: OUTPut:TONE.
constexpr ScpiNode kTable86[] = {
    {"[STATe]",        203,   0, 0, 0x30,      20,  203},  // OUTPut:TONE:[STATe]
    {"CONTrol",        204,   0, 0, 0x30,      93,  204},  // OUTPut:TONE:CONTrol
    {"THReshold",      205,  87, 0, 0x34,      30,  205},  // OUTPut:TONE:THReshold
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 87: OUTPut:TONE:THReshold.
constexpr ScpiNode kTable87[] = {
    {"STEP",           206,  88, 0, 0x34,      30,  206},  // OUTPut:TONE:THReshold:STEP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 88: OUTPut:TONE:THReshold:STEP.
constexpr ScpiNode kTable88[] = {
    {"[INCRement]",    206,   0, 0, 0x30,      30,  206},  // OUTPut:TONE:THReshold:STEP:[INCRement]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 89: OUTPut:BITAux.
constexpr ScpiNode kTable89[] = {
    {"[STATe]",        207,   0, 0, 0x38,      20,  207},  // OUTPut:BITAux:[STATe]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 90: OUTPut:BYTAux.
constexpr ScpiNode kTable90[] = {
    {"[STATe]",        208,   0, 0, 0x30,      15,  208},  // OUTPut:BYTAux:[STATe]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 91: INITiate.
constexpr ScpiNode kTable91[] = {
    {"[IMMediate]",     78,   0, 0, 0xC0, kNoType,   -1},  // INITiate:[IMMediate]
    {"CONM",            79,  92, 0, 0xC4, kNoType,   -1},  // INITiate:CONM
    {"CONTinuous",      80,   0, 0, 0x30,      20,   80},  // INITiate:CONTinuous
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 92: INITiate:CONM.
constexpr ScpiNode kTable92[] = {
    {"[IMMediate]",     79,   0, 0, 0xC0, kNoType,   -1},  // INITiate:CONM:[IMMediate]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 93: DISPlay.
constexpr ScpiNode kTable93[] = {
    {"BRIGhtness",     119,  94, 0, 0x34,      42,  119},  // DISPlay:BRIGhtness
    {"ENABle",         121,  95, 0, 0x34,      20,  121},  // DISPlay:ENABle
    {"LOCK",           123,   0, 0, 0xB0,      15,  123},  // DISPlay:LOCK
    {"UNLock",         124,   0, 0, 0xB0,      15,  124},  // DISPlay:UNLock
    {"MENU",           125,  96, 0, 0x34,      94,  125},  // DISPlay:MENU
    {"CMAP",           126,  97, 0, 0x34,      95,  126},  // DISPlay:CMAP
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 94: DISPlay:BRIGhtness.
constexpr ScpiNode kTable94[] = {
    {"DWELl",          120,   0, 0, 0x30,      43,  120},  // DISPlay:BRIGhtness:DWELl
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 95: DISPlay:ENABle.
constexpr ScpiNode kTable95[] = {
    {"LABel",          122,   0, 0, 0x30,      41,  122},  // DISPlay:ENABle:LABel
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 96: DISPlay:MENU.
constexpr ScpiNode kTable96[] = {
    {"NAME",           125,   0, 0, 0x30,      94,  125},  // DISPlay:MENU:NAME
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 97: DISPlay:CMAP.
constexpr ScpiNode kTable97[] = {
    {"DEFault",        127,   0, 0, 0xC0, kNoType,   -1},  // DISPlay:CMAP:DEFault
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 98: DIAGnostic.
constexpr ScpiNode kTable98[] = {
    {"[SERVice]",       -1,  99, 0, 0x04, kNoType,   -1},  // DIAGnostic:[SERVice]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 99: DIAGnostic:[SERVice].
constexpr ScpiNode kTable99[] = {
    {"INFO",            -1, 100, 0, 0x04, kNoType,   -1},  // DIAGnostic:[SERVice]:INFO
    {"MODule",          -1, 101, 0, 0x04, kNoType,   -1},  // DIAGnostic:[SERVice]:MODule
    {"MONitor",         -1,   0, 0, 0x30,      36,  214},  // DIAGnostic:[SERVice]:MONitor
    {"[MEASure]",       -1, 102, 0, 0x04, kNoType,   -1},  // DIAGnostic:[SERVice]:[MEASure]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 100: DIAGnostic:[SERVice]:INFO.
constexpr ScpiNode kTable100[] = {
    {"SDATe",          211,   0, 0, 0x18, kNoType,   -1},  // DIAGnostic:[SERVice]:INFO:SDATe
    {"SVERsion",       212,   0, 0, 0x18, kNoType,   -1},  // DIAGnostic:[SERVice]:INFO:SVERsion
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 101: DIAGnostic:[SERVice]:MODule.
constexpr ScpiNode kTable101[] = {
    {"STATe",           -1,   0, 0, 0x30,      36,  213},  // DIAGnostic:[SERVice]:MODule:STATe
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 102: DIAGnostic:[SERVice]:[MEASure].
constexpr ScpiNode kTable102[] = {
    {"TPOint",          -1,   0, 0, 0x38,      36,  215},  // DIAGnostic:[SERVice]:[MEASure]:TPOint
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 103: CALCulate.
constexpr ScpiNode kTable103[] = {
    {"IFPan",           -1, 104, 0, 0x04, kNoType,   -1},  // CALCulate:IFPan
    {"DSCan",           -1, 109, 0, 0x04, kNoType,   -1},  // CALCulate:DSCan
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 104: CALCulate:IFPan.
constexpr ScpiNode kTable104[] = {
    {"AVERage",         -1, 106, 0, 0x04, kNoType,   -1},  // CALCulate:IFPan:AVERage
    {"CLEar",          221,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:IFPan:CLEar
    {"MARKer",          -1, 107, 0, 0x04, kNoType,   -1},  // CALCulate:IFPan:MARKer
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 105: root of the service command set.
constexpr ScpiNode kTable105[] = {
    {"SYSTem",          -1, 117, 0, 0x04, kNoType,   -1},  // SYSTem
    {"STATus",          -1,  17, 0, 0x04, kNoType,   -1},  // STATus
    {"DIAGnostic",      -1, 118, 0, 0x04, kNoType,   -1},  // DIAGnostic
    {"RETurn",         219,   0, 0, 0xC0, kNoType,   -1},  // RETurn
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 106: CALCulate:IFPan:AVERage.
constexpr ScpiNode kTable106[] = {
    {"TYPE",           222,   0, 0, 0x30,      96,  222},  // CALCulate:IFPan:AVERage:TYPE
    {"TIME",           223,   0, 0, 0x30,      31,  223},  // CALCulate:IFPan:AVERage:TIME
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 107: CALCulate:IFPan:MARKer.
constexpr ScpiNode kTable107[] = {
    {"MAXimum",        224, 108, 0, 0xC4, kNoType,   -1},  // CALCulate:IFPan:MARKer:MAXimum
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 108: CALCulate:IFPan:MARKer:MAXimum.
constexpr ScpiNode kTable108[] = {
    {"[PEAK]",         224,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:IFPan:MARKer:MAXimum:[PEAK]
    {"LEFT",           225,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:IFPan:MARKer:MAXimum:LEFT
    {"RIGHt",          226,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:IFPan:MARKer:MAXimum:RIGHt
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 109: CALCulate:DSCan.
constexpr ScpiNode kTable109[] = {
    {"AVERage",         -1, 110, 0, 0x04, kNoType,   -1},  // CALCulate:DSCan:AVERage
    {"CLEar",          227,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:DSCan:CLEar
    {"MARKer",          -1, 111, 0, 0x04, kNoType,   -1},  // CALCulate:DSCan:MARKer
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 110: CALCulate:DSCan:AVERage.
constexpr ScpiNode kTable110[] = {
    {"TYPE",           228,   0, 0, 0x30,     115,  228},  // CALCulate:DSCan:AVERage:TYPE
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 111: CALCulate:DSCan:MARKer.
constexpr ScpiNode kTable111[] = {
    {"MAXimum",        229, 112, 0, 0xC4, kNoType,   -1},  // CALCulate:DSCan:MARKer:MAXimum
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 112: CALCulate:DSCan:MARKer:MAXimum.
constexpr ScpiNode kTable112[] = {
    {"[PEAK]",         229,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:DSCan:MARKer:MAXimum:[PEAK]
    {"NEXT",           230,   0, 0, 0xC0, kNoType,   -1},  // CALCulate:DSCan:MARKer:MAXimum:NEXT
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 113: MEASure.
constexpr ScpiNode kTable113[] = {
    {"TIME",           233,   0, 0, 0x30,      97,  233},  // MEASure:TIME
    {"MODE",           232,   0, 0, 0x30,     113,  232},  // MEASure:MODE
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 114: TRIGger.
constexpr ScpiNode kTable114[] = {
    {"[SEQuence]",      -1, 115, 0, 0x04, kNoType,   -1},  // TRIGger:[SEQuence]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 115: TRIGger:[SEQuence].
constexpr ScpiNode kTable115[] = {
    {"SLOPe",          102,   0, 0, 0x30,     109,  102},  // TRIGger:[SEQuence]:SLOPe
    {"SOURce",         103,   0, 0, 0x30,     110,  103},  // TRIGger:[SEQuence]:SOURce
    {"TIMer",          104,   0, 0, 0x30,       5,  104},  // TRIGger:[SEQuence]:TIMer
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 116: MMEMory.
constexpr ScpiNode kTable116[] = {
    {"CATalog",        113,   0, 0, 0x10, kNoType,   -1},  // MMEMory:CATalog
    {"DATA",            -1,   0, 0, 0x30,     114,  114},  // MMEMory:DATA
    {"DELete",          -1,   0, 0, 0x20,      14,  115},  // MMEMory:DELete
    {"INITialize",     116,   0, 0, 0xC0, kNoType,   -1},  // MMEMory:INITialize
    {"KILL",           117,   0, 0, 0xC0, kNoType,   -1},  // MMEMory:KILL
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 117: service set: SYSTem.
constexpr ScpiNode kTable117[] = {
    {"ERRor",           20,   0, 0, 0x10, kNoType,   -1},  // SYSTem:ERRor
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 118: service set: DIAGnostic.
constexpr ScpiNode kTable118[] = {
    {"[SERVice]",       -1, 119, 0, 0x04, kNoType,   -1},  // DIAGnostic:[SERVice]
    {"",                -1,   0, 0, 0x00,       0,   -1},
};

// Table 119: service set: DIAGnostic:[SERVice].
constexpr ScpiNode kTable119[] = {
    {"EEPRom",          -1,   0, 0, 0x30,       1,  217},  // DIAGnostic:[SERVice]:EEPRom
    {"VFSLoad",         -1,   0, 0, 0x20,      35,  218},  // DIAGnostic:[SERVice]:VFSLoad
    {"",                -1,   0, 0, 0x00,       0,   -1},
};
// clang-format on

}  // namespace

// The position is the number used in the child column, so inserting a table in the middle would
// misdirect the references to later ones. For example, BANDwidth under [SENSe] is found through
// table 2, whose [SENSe] row names table 24, whose BANDwidth row has id 131 and child 25. Child 0
// means no further level, and bit 0x04 of the follow set is set exactly where the child is not 0.
// Table 11 names itself as a child, so a walk over all tables that follows every child link would
// not end without a check for visited tables.
const std::array<const remote::ScpiNode*, remote::kHeaderTableCount> kScpiHeaderTables{
    kTable0, kTable1, kTable2, kTable3, kTable4, kTable5, kTable6, kTable7, kTable8, kTable9, kTable10,
    kTable11, kTable12, kTable13, kTable14, kTable15, kTable16, kTable17, kTable18, kTable19, kTable20,
    kTable21, kTable22, kTable23, kTable24, kTable25, kTable26, kTable27, kTable28, kTable29, kTable30,
    kTable31, kTable32, kTable33, kTable34, kTable35, kTable36, kTable37, kTable38, kTable39, kTable40,
    kTable41, kTable42, kTable43, kTable44, kTable45, kTable46, kTable47, kTable48, kTable49, kTable50,
    kTable51, kTable52, kTable53, kTable54, kTable55, kTable56, kTable57, kTable58, kTable59, kTable60,
    kTable61, kTable62, kTable63, kTable64, kTable65, kTable66, kTable67, kTable68, kTable69, kTable70,
    kTable71, kTable72, kTable73, kTable74, kTable75, kTable76, kTable77, kTable78, kTable79, kTable80,
    kTable81, kTable82, kTable83, kTable84, kTable85, kTable86, kTable87, kTable88, kTable89, kTable90,
    kTable91, kTable92, kTable93, kTable94, kTable95, kTable96, kTable97, kTable98, kTable99, kTable100,
    kTable101, kTable102, kTable103, kTable104, kTable105, kTable106, kTable107, kTable108, kTable109,
    kTable110, kTable111, kTable112, kTable113, kTable114, kTable115, kTable116, kTable117, kTable118,
    kTable119,
};

}  // namespace romdata
