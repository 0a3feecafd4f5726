#!/usr/bin/env python3
"""The one table of the benchmarks: each hot path, its figure, the peer measured in the same
run (or the limit it is held to), the ratio and the goal.

    bench-table.py <folder of JSON results> [--machine TEXT] [--write FILE]

Reads the JSON every benchmark program wrote (--benchmark_out, median rows of the
repetitions), prints the table and, with --write, writes it as Markdown with the machine
line in place of the file's part before its first "## " section (the sections stay). A row
whose figure is missing says so (with the program's error, where it gave one) rather than
vanishing.
"""
import argparse
import glob
import json
import os
import sys

# ---------------------------------------------------------------------------------------------
# The rows. Each names the program, the benchmark (its run name, as the library prints it
# without the "_median") and the figure taken from it:
#   "cpu" / "real"   the median time of an iteration: processor time for work on one thread
#                    (a shared machine's load does not count against it), wall time where the
#                    work crosses threads or processes;
#   "..._ns"         a counter of the benchmark that is a time in ns (a percentile of a call's
#                    cost), held like the times;
#   any other text   a counter of the benchmark, a rate per second.
# Peers are benchmarks of the same program measured in the same run; with several, the fastest
# is the one compared. A row without a peer is held to its limit, and the ratio is taken
# against the limit. A goal is ("peer", r): the ratio to the peer at most r for times, at least
# r for rates; ("limit", value): a time in ns at most, a rate per second at least; or
# ("beyond", value): a time at most value ns above the peer's (work added to the peer's). A known
# gap, said under the table when its goal is not met, names where the time goes.


def row(path, program, bench, figure, peers=(), goals=(), note="", gap=""):
    return dict(path=path, program=program, bench=bench, figure=figure, peers=list(peers),
                goals=list(goals), note=note, gap=gap)


MS = 1e6  # ns
US = 1e3  # ns
M = 1e6   # per second

SCRIPT_GAP = ("below the peer in repeated runs (0.6x to 0.86x), so a single run above it is the "
              "machine's load; every step asks its variables through the virtual value operations "
              "of the program's process variables")
LAYOUT_REPAINT_GAP = ("the change's area is repainted at once, and only the fields meeting it are drawn: in a "
                      "profile the release and the undo are about nine tenths that repaint (1,000 fields whose "
                      "texts Qt lays out and blits), the deletion half its record (the fields archived, the "
                      "fonts made again at design size and back) and half the row of fields along the area's "
                      "edge")
SQLITE_EXCHANGE_GAP = ("the SQLite ODBC driver's own work is the floor: it turns every fetched cell into text (a "
                       "double through SQLite's printf, each cell copied into a block of its own), so its bare "
                       "SELECT of the same rows takes longer than the 2 s limit itself (2.65 s in the table of "
                       "2026-12-18); the row is held to 1.2x that SELECT")
CALLS_GAP = ("the benchmark's variables compare a written value with the one they hold, as the program's "
             "process variables do (an equal value leaves it), where muParser writes a plain double: with "
             "that compare the row is 1.1x to 1.2x muParser, without it (the next row) 0.98x to 1.04x in the "
             "same runs; every step asks its variables through their virtual value operations")
UNPINNED_CALL_GAP = ("met on a quiet machine and with every processor busy (eight busy loops: the empty call 1.4x "
                     "to 1.9x, the DDE request 1.8x to 3.1x); a call still wakes three threads in turn (the "
                     "server's reading thread, the object's or instance's thread, and the caller, which reads its "
                     "own answer) where the ping-pong wakes two, and with no processor free each wake-up waits "
                     "for one")
PG_STORE_GAP = ("the store sends a transaction as INSERTs of many rows (the largest power of two left, up to 256, "
                "at a time) where the peer's array goes one execution a row; its figure is the server's minute, "
                "the peer's moves with it")
LOOP_GAP = ("a round is two steps of the form that holds the variables' values (the counter's increment and "
            "test in one, the sum's addition written to its held value); beyond Lua's four instructions a step "
            "reads its operands through their addresses and validity flags, keeps each result in its "
            "temporary as the chain does and marks the held value written and changed; the ratio moves by a "
            "fifth either way with the run's memory layout (Lua's own figure by half)")

ROWS = [
    # Scripts: the engine at or below the fastest of muParser and Lua on every run row,
    # compiling at or below Lua.
    row("Script compile, 1,000 statements", "bench_transp", "Compile_Korvo/1000", "cpu",
        [("Compile_Lua/1000", "Lua")], [("peer", 1.0)],
        gap="below Lua by about a quarter in repeated runs (0.73x to 0.84x), so a single run above "
            "it is the memory layout or the machine's load; what remains is spread over parsing and "
            "the token table's edits, making actions, tokenising and deleting the previous script"),
    row("Script run: scaling expression", "bench_transp", "Scale_Korvo", "cpu",
        [("Scale_MuParser", "muParser"), ("Scale_Lua", "Lua")], [("peer", 1.0)], gap=SCRIPT_GAP),
    row("Script run: 50 statements, 100 variables", "bench_transp", "Script50_Korvo", "cpu",
        [("Script50_MuParser", "muParser"), ("Script50_Lua", "Lua")], [("peer", 1.0)], gap=SCRIPT_GAP),
    row("Script run: loop of 100 rounds", "bench_transp", "Loop_Korvo", "cpu",
        [("Loop_Lua", "Lua")], [("peer", 1.0)], "muParser has no loops", LOOP_GAP),
    row("Script run: 20 conditional assignments", "bench_transp", "Conditions_Korvo", "cpu",
        [("Conditions_MuParser", "muParser"), ("Conditions_Lua", "Lua")], [("peer", 1.0)], gap=SCRIPT_GAP),
    row("Script run: sqrt and min calls", "bench_transp", "Calls_Korvo", "cpu",
        [("Calls_MuParser", "muParser"), ("Calls_Lua", "Lua")], [("peer", 1.0)], gap=CALLS_GAP),
    row("Script run: sqrt and min calls, variables storing a write plainly as muParser's do", "bench_transp",
        "Calls_KorvoPlainStore", "cpu", [("Calls_MuParser", "muParser"), ("Calls_Lua", "Lua")], [],
        "the engine's own share, no goal"),
    # LuaJIT beside them: its interpreter is the bar of 1.5x on every run row, its trace compiler
    # the limit, shown without a goal.
    row("Script compile, 1,000 statements, against LuaJIT", "bench_transp", "Compile_Korvo/1000", "cpu",
        [("Compile_LuaJit/1000", "LuaJIT")], [], "no goal set"),
] + [
    r
    for title, bench in [("scaling expression", "Scale"), ("50 statements, 100 variables", "Script50"),
                         ("loop of 100 rounds", "Loop"), ("20 conditional assignments", "Conditions"),
                         ("sqrt and min calls", "Calls")]
    for r in (
        row("Script run: %s, against LuaJIT's interpreter" % title, "bench_transp", bench + "_Korvo", "cpu",
            [(bench + "_LuaJitInterp", "LuaJIT interpreter")], [("peer", 1.5)]),
        row("Script run: %s, against LuaJIT's compiler" % title, "bench_transp", bench + "_Korvo", "cpu",
            [(bench + "_LuaJit", "LuaJIT compiled")], [], "the limit, no goal"),
    )
] + [
    # The cycles over 100,000 variables.
    row("Variable cycle, 100,000 variables, every check on", "bench_korvo_cycle", "BM_Cycle",
        "items_per_second", [], [("limit", 2 * M)]),
    row("Run cycle, 100,000 variables, 50 ms slices", "bench_korvo_runcycle", "BM_RunCycle",
        "items_per_second", [("BM_CyclePath", "cycle path alone")], [("limit", 2 * M)]),
    # Archiving.
    row("Day-file append, 60,000 values a pass", "bench_korvo_dayfile",
        "BM_ArchivePassIntoDayFile", "items_per_second",
        [("BM_PlainWriteOfTheSameBytes", "plain write")], [("limit", 50 * M), ("peer", 0.5)],
        gap="the file is held open for the shift and each flush is one positioned write, so the "
            "writes cost what the plain write does; a raw value of the next variable is written "
            "without calls, and a variable's type, flags and value lie in one stretch of memory; what "
            "remains is the first touch of that memory for each of the 60,000 variables (a prefetch "
            "eight places ahead hides part of it): 0.47x to 0.58x by the machine's minute"),
    row("Day-file replay, an hour of 500 variables", "bench_korvo_retrieval", "BM_ReplayAnHourOfDayFiles",
        "items_per_second", [("BM_PlainReadOfTheSameFile", "plain read")], [("limit", 5 * M)]),
    # The trend graph window: panes of three curves and their sum (with the sum a window holds
    # three), 16,383 slots each.
    row("Trend window sample without a shift, 5 windows of 3 curves and their sum", "bench_korvo_trend",
        "BM_UpdateSamplesWithoutShift", "cpu", [("BM_StoreIntoVectors", "stored into vectors")],
        [("limit", 5 * 2 * US)]),
    row("Trend window sample with a shift, 5 windows of 3 curves and their sum", "bench_korvo_trend", "BM_UpdateSamplesWithShift",
        "cpu", [], [("limit", 5 * 200 * US)]),
    row("Trend window partial step into 1280 x 800", "bench_korvo_trend", "BM_PartialStep", "cpu", [],
        [("limit", 0.3 * MS)]),
    row("Trend window full redraw into 1280 x 800", "bench_korvo_trend", "BM_FullRedraw", "cpu",
        [("BM_PolylinePerCurve", "a polyline per curve")], [("peer", 1.5)],
        gap="the redraw also fills the background and plot and draws the axes, their labels, both "
            "grids and the frame, which the polylines alone do not"),
    row("Day of 4 variables replayed at 1 s into a trend window of 3 curves and their sum", "bench_korvo_trend",
        "BM_ReplayADay/window:1", "cpu", [("BM_ReplayADay/window:0", "the replay without a window")],
        [("beyond", 50 * MS)]),
    row("Archive rows into SQLite, 60 a transaction", "bench_korvo_archive_store",
        "BM_StoreValues/SQLite/records:60/real_time", "items_per_second",
        [("BM_PeerSqlitePreparedLoop/records:60/real_time", "raw ODBC")], [("peer", 0.8)]),
    row("Archive rows into SQLite, 500 a transaction", "bench_korvo_archive_store",
        "BM_StoreValues/SQLite/records:500/real_time", "items_per_second",
        [("BM_PeerSqlitePreparedLoop/records:500/real_time", "raw ODBC")], [("peer", 0.8)]),
    row("Archive rows into PostgreSQL, 60 a transaction", "bench_korvo_archive_store",
        "BM_StoreValues/PostgreSQL/records:60/real_time", "items_per_second",
        [("BM_PeerPostgreSqlArrays/records:60/real_time", "parameter arrays")], [("peer", 1.0)],
        gap=PG_STORE_GAP),
    row("Archive rows into PostgreSQL, 500 a transaction", "bench_korvo_archive_store",
        "BM_StoreValues/PostgreSQL/records:500/real_time", "items_per_second",
        [("BM_PeerPostgreSqlArrays/records:500/real_time", "parameter arrays")], [("peer", 1.0)],
        gap=PG_STORE_GAP),
    # How far the store is from the server's own bulk paths over the same rows: limits, no goal.
    row("Archive rows into PostgreSQL, 60 a transaction, against the server's bulk paths",
        "bench_korvo_archive_store", "BM_StoreValues/PostgreSQL/records:60/real_time", "items_per_second",
        [("BM_LimitPostgreSqlMultiRowInsert/records:60/real_time", "multi-row INSERT"),
         ("BM_LimitPostgreSqlCopy/records:60/real_time", "COPY")]),
    row("Archive rows into PostgreSQL, 500 a transaction, against the server's bulk paths",
        "bench_korvo_archive_store", "BM_StoreValues/PostgreSQL/records:500/real_time", "items_per_second",
        [("BM_LimitPostgreSqlMultiRowInsert/records:500/real_time", "multi-row INSERT"),
         ("BM_LimitPostgreSqlCopy/records:500/real_time", "COPY")]),
    # Communication between two processes of the program.
    row("OPC server item updates across processes", "bench_korvo_opc_server",
        "BM_ItemUpdatesBetweenProcesses/real_time", "items", [], [("limit", 0.2 * M)]),
    row("OPC client updates across processes", "bench_korvo_opc_client",
        "BM_ClientUpdatesBetweenProcesses/real_time", "updates", [], [("limit", 0.2 * M)]),
    row("OPC server item updates in process", "bench_korvo_opc_server", "BM_ItemUpdatesInProcess/real_time",
        "items", [], [("limit", 1 * M)]),
    row("OPC client updates in process", "bench_korvo_opc_client", "BM_ClientUpdatesInProcess/real_time",
        "updates", [], [("limit", 1 * M)]),
    # The OPC server browser expanding a server's address space.
    row("Browser expansion in process, 100,000 items", "bench_browser", "BM_BrowseInProcess/real_time",
        "nodes", [("BM_BareInProcess/real_time", "bare calls")], [("limit", 0.5 * M)]),
    row("Browser expansion across processes, 10,000 items", "bench_browser",
        "BM_BrowseAcrossProcesses/real_time", "real", [("BM_BareAcrossProcesses/real_time", "bare calls")],
        [("peer", 1.2), ("limit", 1000 * MS)]),
    row("DDE advise updates across processes", "bench_korvo_dde",
        "BM_AdviseUpdatesAcrossProcesses/min_time:5.000/real_time", "updates/s", [],
        [("limit", 0.2 * M)]),
    row("DDE request round trip across processes", "bench_korvo_dde",
        "BM_RequestRoundTrip/real_time", "real", [("BM_SocketPingPong/real_time", "socket ping-pong")],
        [("peer", 3.0)]),
    row("DDE request round trip across processes, unpinned", "bench_korvo_dde.unpinned",
        "BM_RequestRoundTrip/real_time", "real", [("BM_SocketPingPong/real_time", "socket ping-pong")],
        [("peer", 3.0)], gap=UNPINNED_CALL_GAP),
    # The same over network DDE on loopback, every frame sealed, beside TCP on loopback.
    row("DDE advise updates over the network", "bench_korvo_dde",
        "BM_AdviseUpdatesOverTheNetwork/min_time:5.000/real_time", "updates/s", [],
        [("limit", 0.2 * M)]),
    row("DDE request round trip over the network", "bench_korvo_dde",
        "BM_RequestRoundTripOverTheNetwork/real_time", "real", [("BM_TcpPingPong/real_time", "TCP ping-pong")],
        [("peer", 3.0)]),
    # Communication dialogs.
    row("OPC server scan of 10,000 ProgIDs", "bench_korvo_comm_dialogs", "BM_FindOpcServers", "cpu",
        [("BM_WalkProgIds", "bare key walk")], [("peer", 1.3), ("limit", 300 * MS)],
        gap="about seven registry calls a ProgID (its key, the OPC and CLSID subkeys, the class's "
        "categories) against the walk's one; under one hold of the hive's lock each is a lookup in the "
        "cached tree, where each of the walk's takes the lock and checks the file; met in some runs "
        "(1.14x to 1.79x on a loaded machine)"),
    row("Data server list OK: 200 servers, 4 variants", "bench_korvo_comm_dialogs", "BM_ServerListOk", "real",
        [("BM_OneSaveOfTheHive", "one save of the hive")], [("peer", 2.0)]),
    # Events.
    row("receipt.dat read, 1,000 recipes x 100 variants", "bench_korvo_recipes", "ReadReceipt", "cpu",
        [("PeerReadStrings", "string array of the same texts")], [("peer", 2.0)]),
    row("receipt.dat written, 1,000 recipes x 100 variants", "bench_korvo_recipes", "WriteReceipt", "real",
        [], [], "no goal set"),
    row("FindVariant of the last of 100,000 variants", "bench_korvo_recipes", "FindLastVariant", "cpu",
        [], [], "no goal set"),
    row("Automatic data file name among 10,000 .KDF", "bench_korvo_recipes", "AutomaticName", "cpu",
        [("PeerListing", "bare listing of the folder")], [("peer", 1.5)]),
    row("Alarm window: raise with 10,000 active", "bench_korvo_alarms", "AddEvent/10000/10000",
        "cpu", [("PeerVector", "vector append")], [("limit", 20 * US)]),
    row("Alarm window: raise at the limits 10/100", "bench_korvo_alarms", "AddEvent/10/100",
        "cpu", [("PeerVector", "vector append")], [("limit", 20 * US)]),
    row("Alarm window: end with 10,000 active", "bench_korvo_alarms", "EndEvent/10000/10000", "cpu", [], [],
        "no goal set"),
    row("Alarm window: acknowledge with 10,000 active", "bench_korvo_alarms", "Acknowledge/10000/10000", "cpu",
        [], [], "no goal set"),
    row("Alarm window: repaint with 10,000 lines", "bench_korvo_alarms", "Repaint", "cpu", [],
        [("limit", 5 * MS)]),
    row("Event log: lines built and written", "bench_korvo_events", "EndToEnd",
        "items_per_second", [], [("limit", 0.5 * M)]),
    row("Event log: output path", "bench_korvo_events", "OutputPath", "cpu",
        [("PeerFwrite", "buffered fwrite")], [("peer", 3.0)]),
    row("Schedule tick, 10,000 items", "bench_korvo_schedules", "BM_TickWithWindows", "cpu",
        [("BM_TickFloorUnsetWindows", "unset windows")], [("limit", 1 * MS)]),
    # Printing of dialogs and the report print sheet.
    row("Dialog printing: 200 pages of 60 lines to PDF", "bench_korvo_printing", "DialogPrint", "cpu",
        [("PeerQPdfWriter", "QPdfWriter straight")], [("peer", 1.2)],
        gap="the PDF engine's per-page buffers given back to the system and faulted in again, as "
            "often as the process's earlier frees decide (the job runs first; alone it is the "
            "faster)"),
    row("Report print sheet: shift files of a day", "bench_korvo_printing", "RefreshShiftFiles", "cpu", [],
        [("limit", 1 * MS)]),
    row("Scheduling dialog: list of 10,000 items refilled", "bench_korvo_schedule_dialog", "RefillList",
        "cpu", [("FillListCountingSink", "FillList, counting sink")], [("limit", 300 * MS)]),
    row("Scheduling dialog: edit applied and stored, 10,000 items", "bench_korvo_schedule_dialog",
        "EditWithAutomaticApply", "cpu", [], [("limit", 100 * MS)]),
    row("Schedule test run: a day at 1 s, demo schedules", "bench_korvo_schedule_dialog", "TestRunOfADay",
        "cpu", [("DescribeLoopOfADay", "bare Describe loop")], [("limit", 1000 * MS)]),
    # The input overview over 100,000 variables, every value changing.
    row("Input overview: refresh of 40 rows at period 0, the values changed before the timed loop",
        "bench_korvo_overview", "RefreshAtPeriodZero", "cpu", [], [("limit", 0.5 * MS)],
        gap="the change of all 100,000 values outside the timed loop leaves none of the refresh's code and "
            "data in the processor's caches; per row a cell's text, the fill, the list's answers about the "
            "row, its columns and its text, and the refresh's reading of four cell texts to compare"),
    row("Input overview: refresh of 40 rows at period 0", "bench_korvo_overview", "RefreshAtPeriodZeroInline",
        "cpu", [], [("limit", 0.5 * MS)],
        gap="the refresh's own work is about 0.12 ms; the rest is the one repaint of the whole list that "
            "turning its drawing on asks for, painted by the first message pump of the next refresh (the "
            "pumps of the other rows find nothing waiting)"),
    row("Input overview: value column text, 100,000 variables", "bench_korvo_overview", "ValueColumnText",
        "cpu", [("PeerValueSnprintf", "snprintf into one buffer")], []),
    row("Input overview: sort by coordinates and name on the worker", "bench_korvo_overview",
        "CoordNameSortOnWorker/real_time", "real", [("PeerStdSort/real_time", "std::sort, same comparator")],
        [("peer", 1.2)]),
    row("Input overview: all rows' text for the clipboard", "bench_korvo_overview", "AllRowsText", "cpu",
        [("PeerRowsSnprintf", "snprintf of the rows' fields")], [("limit", 150 * MS)],
        gap="the cells are appended straight to one buffer under one value lock a row; after the sort "
            "before it the rows are read in name order, scattered over the 100,000 variables, where the "
            "peer reads them in memory order: most of what is left is waiting for memory"),
    # The date picker.
    row("Date picker: month sheet painted whole", "bench_korvo_controls", "SheetFullPaint", "cpu",
        [("QtCalendarFullPaint", "Qt calendar widget")], [("limit", 2 * MS), ("peer", 1.0)]),
    row("Date picker: mark moved", "bench_korvo_controls", "SheetMarkMove", "cpu",
        [("QtCalendarSelect", "Qt calendar widget")], [("limit", 0.3 * MS), ("peer", 1.0)]),
    row("Date picker: typed date read", "bench_korvo_controls", "CalendarParseText", "cpu", [],
        [("limit", 2 * US)]),
    row("Date picker: 815 month roll captions", "bench_korvo_controls", "RollCaptions", "cpu", [],
        [("limit", 2 * MS)]),
    # Reports.
    row("Report evaluation, a week of day files", "bench_korvorep_eval", "EvaluateWeek/iterations:1",
        "values", [("PlainReadWeek/iterations:1", "plain read")], [("limit", 20 * M)]),
    row("Report evaluation, a week with 120 condition fields", "bench_korvorep_eval",
        "EvaluateWeekWithConditionFields/iterations:1", "values",
        [("EvaluateWeekWithoutFields/iterations:1", "no fields")], [("limit", 10 * M)]),
    row("Report condition fields' share, field-records", "bench_korvorep_eval",
        "EvaluateWeekWithConditionFields/iterations:1", "field_records", [], [("limit", 50 * M)],
        "50 M/s is 20 ns a field and record"),
    row("Report from archive tables (SQLite), per variable, a day of 100 variables every 5 s",
        "bench_korvorep_eval", "ReadArchivePerVariableDay/iterations:1", "cpu",
        [("SelectArchiveDay/iterations:1", "plain SELECT")], [("peer", 1.3)]),
    row("Report from archive tables (SQLite), one query, the same day", "bench_korvorep_eval",
        "ReadArchiveSingleQueryDay/iterations:1", "cpu", [("SelectArchiveDay/iterations:1", "plain SELECT")],
        [("peer", 1.3)]),
    row("Report from archive tables (PostgreSQL), per variable, the same day", "bench_korvorep_eval",
        "ReadArchivePerVariableDayPostgreSQL/iterations:1", "real",
        [("SelectArchiveDayPostgreSQL/iterations:1", "plain SELECT")], [("peer", 1.3)]),
    row("Report from archive tables (PostgreSQL), one query, the same day", "bench_korvorep_eval",
        "ReadArchiveSingleQueryDayPostgreSQL/iterations:1", "real",
        [("SelectArchiveDayPostgreSQL/iterations:1", "plain SELECT")], [("peer", 1.3)]),
    row("Report paging, 1,000 pages", "bench_korvorep_eval", "PageThousandPages", "cpu", [],
        [("limit", 1000 * MS)]),
    row("Report paging, 1,000 pages with 12 band items", "bench_korvorep_eval", "PageThousandPagesWithBands",
        "cpu", [("PageThousandPages", "bare")], [("limit", 600 * MS)]),
    row("Report error counter, per message record (2,000 messages)", "bench_korvorep_eval", "MessageCounter",
        "cpu", [], [("limit", 100)]),
    row("Report multiple catch, 40 variables, per record", "bench_korvorep_eval", "CatchFortyVariables",
        "cpu", [], [("limit", 200)], "200 ns a record is 5 ns a variable and record"),
    row("Report scan type 4, a month scanned every 10 min, paged", "bench_korvorep_eval",
        "ScanMonthPaged/iterations:1", "scans", [], [("limit", 1000)], "4,320 scans, each paged and handed over"),
    row("Report control charts, 20 charts per record", "bench_korvorep_eval", "ControlCharts", "cpu", [],
        [("limit", 200)], "200 ns a record is 10 ns a chart and record"),
    row("Report control chart curve, 8,641 slots, line mode", "bench_korvorep_draw", "DrawCurve/0", "cpu",
        [("QtPolyline", "Qt polyline")], [("limit", 5 * MS), ("peer", 2.0)],
        gap="the lines between slots go out 32 to a stroke, but each is still stroked with its own round "
            "ends (the pixels of the lines one by one); the arcs of those ends (atan2 in Qt's stroker) "
            "take a large part of the time"),
    row("Report control chart curve, 8,641 slots, column mode", "bench_korvorep_draw", "DrawCurve/2", "cpu",
        [("QtPolyline", "Qt polyline")], [("limit", 5 * MS), ("peer", 2.0)]),
    row("Report page drawn for print and preview", "bench_korvorep_draw", "DrawOutputPage", "cpu",
        [("DrawSameWithQt", "Qt directly")], [("limit", 10 * MS)]),
    row("Report page of static fields drawn", "bench_korvorep_draw", "DrawFieldsPage", "cpu",
        [("DrawFieldsWithQt", "Qt directly")], [("limit", 10 * MS)]),
    row("Report page of frames, rectangles and pictures printed to PDF", "bench_korvorep_draw",
        "PrintShapesPage/iterations:20", "cpu", [("PrintShapesWithQt/iterations:20", "Qt directly")],
        [("peer", 1.2)],
        gap="Qt needs about as long for the same page: the PDF writer compresses ten 1,000 x 800 images"),
    row("Database time stamps, a million", "bench_korvorep_draw", "MillionTimestamps", "cpu",
        [("MillionMktime", "C library mktime")], [("peer", 2.0)]),
    # The library manager: a library of 100 groups x 50 items x 8 objects (50 fonts, 20 bitmaps)
    # saved and opened beside the same groups archived through memory; the item window's pick
    # among 2,000 objects, scaled release of a group of 1,000, copy and paste of 1,000.
    row("Library file saved, 40,000 objects", "bench_korvolib", "BM_SaveLibrary", "cpu",
        [("BM_ArchiveGroupsToFile", "groups archived into a file written, synced and put in place")],
        [("peer", 1.3), ("limit", 100 * MS)],
        gap="the tables' used slots are marked over every object first"),
    row("Library file saved, 40,000 objects, wall", "bench_korvolib", "BM_SaveLibrary", "real",
        [("BM_ArchiveGroupsToFile", "groups archived into a file written, synced and put in place")],
        [("peer", 1.3), ("limit", 100 * MS)]),
    row("Library file saved beside the groups archived into memory", "bench_korvolib", "BM_SaveLibrary",
        "cpu", [("BM_ArchiveGroups", "groups archived into memory")], [],
        "no goal set: the file's write and sync through the kernel, which the memory does not pay"),
    row("Library file opened, 40,000 objects", "bench_korvolib", "BM_OpenLibrary", "cpu",
        [("BM_ReadArchivedGroups", "groups read from memory")], [("peer", 1.3), ("limit", 100 * MS)],
        gap="the file's reads and the tables' upkeep (fonts and bitmaps made again) beside the bare read"),
    row("Item window: pick under the pointer, 2,000 objects", "bench_korvolib", "BM_PickPerMove", "cpu", [],
        [("limit", 20 * US)]),
    row("Item window: scaled group release, 1,000 objects", "bench_korvolib", "BM_ReleaseScaledGroupDrag",
        "cpu", [], [("limit", 10 * MS)]),
    row("Item window: copy and paste, 1,000 objects", "bench_korvolib", "BM_CopyAndPaste", "cpu", [],
        [("limit", 30 * MS)]),
    # The library manager's shell: the organiser over 200 groups x 100 items (every group shown in
    # turn, 20,000 names) beside the platform's sorted list box filled with the same names; the
    # organiser opened; the restore of eight stored windows; the start to the shown main window.
    row("Organiser: every group's items listed, 200 x 100 items", "bench_korvolib_shell", "BM_OrganizerEveryGroup",
        "cpu", [("BM_SortedListBoxFill", "sorted list box filled")], [("peer", 1.5)]),
    row("Organiser opened, 200 x 100 items", "bench_korvolib_shell", "BM_OrganizerOpen", "cpu", [],
        [("limit", 150 * MS)]),
    row("Library manager: layout of 8 windows restored", "bench_korvolib_shell", "BM_RestoreLayoutOfEight", "cpu",
        [], [("limit", 200 * MS)]),
    row("Library manager: start to the shown main window", "bench_korvolib_shell", "BM_StartToShownWindow", "cpu",
        [], [("limit", 500 * MS)]),
    # The report layout view on 5,000 value fields: the pointer's hit test beside a plain loop
    # over the rectangles, a group drag's move, a group resize's release, deletion and its undo,
    # copy and paste beside the fields archived through memory and back.
    row("Report layout: pointer move, 5,000 fields", "bench_korvorep_view", "PointerMoveIdle", "cpu",
        [("PlainRectLoop", "plain loop over the rectangles")], [("limit", 100 * US)]),
    row("Report layout: move of a 500-field group drag", "bench_korvorep_view", "GroupDragMove", "cpu", [],
        [("limit", 100 * US)]),
    row("Report layout: release of a 1,000-field group resize", "bench_korvorep_view", "GroupResizeRelease",
        "cpu", [], [("limit", 20 * MS)], gap=LAYOUT_REPAINT_GAP),
    row("Report layout: 1,000 selected fields deleted", "bench_korvorep_view", "DeleteThousand", "cpu", [],
        [("limit", 10 * MS)], gap=LAYOUT_REPAINT_GAP),
    row("Report layout: deletion of 1,000 fields undone", "bench_korvorep_view", "UndoDeleteThousand", "cpu",
        [], [("limit", 20 * MS)], gap=LAYOUT_REPAINT_GAP),
    row("Report layout: copy and paste, 1,000 fields", "bench_korvorep_view", "CopyAndPaste", "cpu",
        [("ArchiveRoundTrip", "archived through memory and back")], [("peer", 1.5)],
        gap="the paste must update its area before it returns, and that repaint alone (the row below: the "
            "1,000 pasted fields and those beneath, each text laid out and blitted) is about 20 times the "
            "bare round trip, which neither draws nor re-binds; the copy's block, the fonts made again and "
            "the insertion record are the rest"),
    row("Report layout: the repaint a paste of 1,000 fields ends with, alone", "bench_korvorep_view",
        "PasteUpdateAlone", "cpu", [("ArchiveRoundTrip", "archived through memory and back")], [],
        "no goal set: the least any paste of the fields costs"),
    # The report launcher: a document of 1,000 reports opened with its choices among five
    # documents' and 1,000 other values (settings, list, shift scan); OK's save beside the same
    # registry calls made directly.
    row("Report launcher: document of 1,000 reports opened", "bench_kreprun", "OpenDocument", "cpu",
        [("ReadDocumentBytes", "file's bytes read")], [("limit", 20 * MS)]),
    row("Report launcher: choices saved", "bench_kreprun", "SaveSettings", "cpu",
        [("SaveBare", "same registry calls")], [("peer", 1.2)]),
    # Instruments: drawing beside the same shapes by plain calls, recalculation, refresh.
    row("1,000 round meters, 149 marks and shadow", "bench_korvo_objects", "DrawRoundMeters", "cpu",
        [("PlainMeterLines", "plain lines")], [("peer", 1.3)]),
    row("1,000 thermometers in eight bands", "bench_korvo_objects", "DrawThermometers", "cpu",
        [("PlainThermometerShapes", "plain shapes")], [("peer", 1.3)]),
    row("1,000 scales, 501 marks", "bench_korvo_objects", "DrawScales", "cpu",
        [("PlainScaleLines", "plain lines")], [("peer", 1.3)]),
    row("Scale recalculation, 500 intervals", "bench_korvo_objects", "RecalcScaleOf500Intervals", "cpu",
        [], [("limit", 10 * US)]),
    row("Meter recalculation, 149 marks", "bench_korvo_objects", "RecalcMeterOf149Marks", "cpu",
        [], [("limit", 10 * US)]),
    row("Refresh of 10,000 unchanged meters", "bench_korvo_objects",
        "RefreshTenThousandMeters/percent_changing:0", "cpu", [], [("limit", 300 * US)],
        "30 ns a meter"),
    # Two-state buttons: a transparent bitmap within twice the opaque one; a page of changed
    # dynamic texts beside the bare text calls of the same texts.
    row("1,000 two-state buttons, transparent bitmap", "bench_korvo_objects",
        "DrawButtons/transparent_bitmap:1", "cpu",
        [("DrawButtons/transparent_bitmap:0", "same buttons, opaque bitmap")], [("peer", 2.0)]),
    row("Page of 1,000 changed dynamic texts redrawn", "bench_korvo_objects", "RedrawPageOfTexts", "cpu",
        [("PlainPageOfTexts", "bare text calls")], [("limit", 5 * MS)]),
    # Moving and state bitmaps, the state colour: within 1.2x of the plain calls they make.
    row("1,000 moving bitmaps, opaque", "bench_korvo_objects", "DrawMovingBitmaps/transparent:0", "cpu",
        [("PlainBitBlt/transparent:0", "plain BitBlt")], [("peer", 1.2)]),
    row("1,000 moving bitmaps, transparent", "bench_korvo_objects", "DrawMovingBitmaps/transparent:1", "cpu",
        [("PlainBitBlt/transparent:1", "plain DrawTransparentBitmap")], [("peer", 1.2)]),
    row("1,000 state bitmaps", "bench_korvo_objects", "DrawStateBitmaps", "cpu",
        [("PlainBitBlt/transparent:0", "plain BitBlt")], [("peer", 1.2)]),
    row("1,000 state colour ellipses", "bench_korvo_objects", "DrawStateColourEllipses", "cpu",
        [("PlainEllipse", "plain Ellipse")], [("peer", 1.2)]),
    row("Moving bitmap: pick among 1,000 places", "bench_korvo_objects", "PickAmongThousandPlaces", "cpu", [],
        [("limit", 2 * US)]),
    row("State bitmap: state among 16 thresholds", "bench_korvo_objects", "StateAmongSixteenThresholds", "cpu",
        [], [("limit", 20)]),
    # Static drawing objects: within 1.3x of the plain calls that draw the same shapes.
    row("1,000 rectangles, opaque", "bench_korvo_objects", "DrawRectangles/mode:0", "cpu",
        [("PlainRectangles/ellipse:0", "plain Rectangle")], [("peer", 1.3)]),
    row("1,000 ellipses", "bench_korvo_objects", "DrawRectangles/mode:5", "cpu",
        [("PlainRectangles/ellipse:1", "plain Ellipse")], [("peer", 1.3)]),
    row("1,000 lines", "bench_korvo_objects", "DrawLines/mode:0", "cpu",
        [("PlainLines/wide:0", "plain LineTo")], [("peer", 1.3)]),
    row("1,000 lines, 5 px wide", "bench_korvo_objects", "DrawLines/mode:3", "cpu",
        [("PlainLines/wide:1", "plain LineTo")], [("peer", 1.3)]),
    row("1,000 connectors", "bench_korvo_objects", "DrawConnectors", "cpu",
        [("PlainConnectors", "plain FillRect")], [("peer", 1.3)]),
    row("1,000 static bitmaps, opaque", "bench_korvo_objects", "DrawStaticBitmaps/transparent:0", "cpu",
        [("PlainBitmaps/transparent:0", "plain BitBlt")], [("peer", 1.3)]),
    row("1,000 static bitmaps, transparent", "bench_korvo_objects", "DrawStaticBitmaps/transparent:1", "cpu",
        [("PlainBitmaps/transparent:1", "plain DrawTransparentBitmap")], [("peer", 1.3)]),
    row("1,000 texts, one line", "bench_korvo_objects", "DrawTexts/mode:0", "cpu",
        [("PlainTexts/wrapped:0", "plain DrawTextInRect")], [("peer", 1.3)]),
    row("1,000 texts, word-wrapped", "bench_korvo_objects", "DrawTexts/mode:1", "cpu",
        [("PlainTexts/wrapped:1", "plain fill and DrawTextInRect")], [("peer", 1.3)]),
    row("Line hit test, 10,000 lines", "bench_korvo_objects", "HitTestLines", "cpu", [],
        [("limit", 150 * US)], "15 ns a line"),
    row("Layout of 1,000 zoom-following texts", "bench_korvo_objects", "LayoutZoomedTexts", "cpu", [],
        [("limit", 2 * MS)]),
    # Screens and the project.
    row("Page repaint, 500 objects", "bench_korvo_page_view", "BM_FullRepaint", "cpu",
        [("BM_PlainCdcLoop", "plain drawing loop")], [("limit", 20 * MS)]),
    row("Page repaint, 500 buttons, bars and texts", "bench_korvo_page_view",
        "BM_FullRepaintOfRealObjects", "cpu", [("BM_PlainCdcLoop", "plain drawing loop")],
        [("limit", 20 * MS)]),
    row("Page repaint, 50 changed objects", "bench_korvo_page_view", "BM_Repaint50Objects", "cpu",
        [], [("limit", 2 * MS)]),
    # Switches: a template instance of 500 objects against a plain copy of its page, and the
    # faces the step button and the page switch share with the set-value button.
    row("Template instance, 500 objects: press to window made", "bench_korvo_switches",
        "TemplateInstanceOpen", "cpu", [("PlainPageClone", "page clone")], [("peer", 2.0), ("limit", 20 * MS)],
        gap="counted in instructions it is 2.03x the clone (1.60 M against 0.79 M): the switch's opening "
            "1.34 M (the row below), the press's own tracking, which any button's press pays (its "
            "off-screen buffer, the pressed and released looks drawn), 0.25 M; in time the allocator's "
            "merging of the previous instance's freed blocks and the window's new memory add to it"),
    # The same opening without the press's tracking: the switch's action as its release calls it.
    row("Template instance, 500 objects: the switch's opening to window made", "bench_korvo_switches",
        "TemplateInstanceOpening", "cpu", [("PlainPageClone", "page clone")], [("peer", 2.0), ("limit", 20 * MS)],
        gap="counted in instructions it is 1.71x the clone (1.34 M against 0.79 M): the copy 0.88 M (the "
            "clone's 0.79 M and the allocator's merging of the previous instance's freed blocks at the "
            "copy's first large allocation), binding 0.24 M, the window 0.22 M; the merging and the "
            "window's toolkit widgets touch memory the clone does not"),
    row("Template instance, 500 objects: press to window painted", "bench_korvo_switches",
        "TemplateInstanceShown", "cpu", [], [("limit", 20 * MS)]),
    row("Step button faces, 1,000", "bench_korvo_switches", "StepButtonFaces", "cpu",
        [("SetValueFaces", "set-value buttons")], [("peer", 1.1)]),
    row("Page switch faces, 1,000", "bench_korvo_switches", "PageSwitchFaces", "cpu",
        [("SetValueFaces", "set-value buttons")], [("peer", 1.1)]),
    # Trend series through the axes, and the XY graph.
    row("Trend series, 64 x 500 samples on 1,000 px, line", "bench_korvo_objects",
        "DrawCurves/form:0/samples:500", "cpu", [("PlainCurves/columns:0/samples:500", "plain polyline")],
        [("peer", 2.0)]),
    row("Trend series, 64 x 3,000 samples on 1,000 px, columns per sample", "bench_korvo_objects",
        "DrawCurves/form:1/samples:3000", "cpu",
        [("PlainCurves/columns:1/samples:3000", "plain column fills")], [("peer", 2.0)]),
    row("Trend series, 64 x 16,382 samples on 1,000 px, columns per pixel", "bench_korvo_objects",
        "DrawCurves/form:2/samples:16382", "cpu",
        [("PlainCurves/columns:1/samples:16382", "plain column fills")], [("peer", 2.0), ("limit", 10 * MS)],
        gap="the plain fills of the same 64,000 one-pixel columns alone take about 12 ms: each column is "
            "one fill of the platform's painter"),
    row("Value axis division", "bench_korvo_objects", "CalcScales/time_axis:0", "cpu", [],
        [("limit", 1 * US)]),
    row("Time axis division", "bench_korvo_objects", "CalcScales/time_axis:1", "cpu", [],
        [("limit", 1 * US)]),
    row("XY graph, 10,000 segments with colours and clipping", "bench_korvo_objects", "DrawGraphXY",
        "cpu", [("PlainChainXY", "plain chain")], [("peer", 2.0)]),
    row("Page editor, frame drag move, 5,000 items", "bench_korvo_page_edit", "BM_FrameDragMove/1", "cpu",
        [], [("limit", 200 * US)]),
    row("Page editor, 200-item group drag move, zoom 2", "bench_korvo_page_edit", "BM_GroupDragMove/2",
        "cpu", [("BM_PlainInvertedOutlines/2", "plain inverted outlines")], [("limit", 200 * US)]),
    row("Page editor, rubber band move", "bench_korvo_page_edit", "BM_RubberBandMove/1", "cpu", [],
        [("limit", 200 * US)]),
    row("Page editor, 1,000-item group resize release", "bench_korvo_page_edit", "BM_GroupResizeRelease/1",
        "cpu", [], [("limit", 20 * MS)]),
    row("Page editor, frame drag move, 5,000 items, zoom 2", "bench_korvo_page_edit", "BM_FrameDragMove/2",
        "cpu", [], [("limit", 200 * US)]),
    row("Page editor, 200-item group drag move", "bench_korvo_page_edit", "BM_GroupDragMove/1",
        "cpu", [("BM_PlainInvertedOutlines/1", "plain inverted outlines")], [("limit", 200 * US)]),
    row("Page editor, rubber band move, zoom 2", "bench_korvo_page_edit", "BM_RubberBandMove/2", "cpu", [],
        [("limit", 200 * US)]),
    row("Page editor, 1,000-item group resize release, zoom 2", "bench_korvo_page_edit",
        "BM_GroupResizeRelease/2", "cpu", [], [("limit", 20 * MS)]),
    row("Page editor, copy and paste of 1,000 items with fonts and bitmaps", "bench_korvo_page_clipboard",
        "BM_CopyPaste", "cpu", [("BM_BareRoundTrip", "bare archive round trip")],
        [("peer", 1.5), ("limit", 30 * MS)],
        gap="the page's repaint with the marks of 1,000 selected items (BM_RepaintRichPage), in the "
            "platform's drawing layer; the data path is a few ms"),
    row("Page editor, deletion record of 1,000 items and its undo", "bench_korvo_page_clipboard",
        "BM_DeleteAndUndo", "cpu", [], [("limit", 20 * MS)],
        gap="the repaints of the deletion and of the undo (BM_RepaintRichPage/1010)"),
    row("Page editor, drawing order of 1,000 items among 5,000", "bench_korvo_page_clipboard",
        "BM_ChangeOrder", "cpu", [], [("limit", 2 * MS)],
        gap="the repaint of the selected items' areas (BM_RepaintSelectedAreas)"),
    row("Project open in the program, 100,000 variables, C", "bench_korvo_program_open",
        "BM_OpenLargeProjectInTheProgram/C/iterations:3", "cpu", [], [("limit", 1000 * MS)]),
    row("Project open in the program, 100,000 variables, Czech", "bench_korvo_program_open",
        "BM_OpenLargeProjectInTheProgram/cs_CZ/iterations:3", "cpu", [], [("limit", 1000 * MS)]),
    row("Project database, SQLite: 100,000 variables saved as a new version", "bench_korvo_repository",
        "BM_SaveNewVersion/SQLite/iterations:1/real_time", "real",
        [("BM_PeerInsertRows/SQLite/iterations:1/real_time", "prepared INSERT, parameter arrays")],
        [("peer", 2.0)],
        gap="the SQLite ODBC driver compiles a statement at every execution, prepared or not (one "
            "sqlite3_prepare_v2 per execution counted, the peer's parameter-array rows included), so the "
            "connection's prepared statements cannot keep SQLite's program; every property and object "
            "call is an INSERT into a routine's view whose INSTEAD OF trigger (22 statements for the "
            "property calls) is compiled with it, where the peer compiles a one-row INSERT; processor "
            "time 72 s against 11.5 s"),
    row("Project database, SQLite: a version of 100,000 variables opened with every lock",
        "bench_korvo_repository", "BM_OpenAllLocks/SQLite/iterations:1/real_time", "real",
        [("BM_PeerReadVersion/SQLite/iterations:1/real_time", "SELECT and INSERT ... SELECT per table")],
        [("peer", 2.0)],
        gap="the properties are read a table at a time and each station's variables with one query; "
            "what remains is the objects' own reads (names, lists, the per-station rows) and building the "
            "document's objects; processor time 7.7 s against 4.3 s"),
    row("Project database, PostgreSQL: 100,000 variables saved as a new version", "bench_korvo_repository",
        "BM_SaveNewVersion/PostgreSQL/iterations:1/real_time", "real",
        [("BM_PeerInsertRows/PostgreSQL/iterations:1/real_time", "prepared INSERT, parameter arrays")],
        [("peer", 2.0)],
        gap="one round trip to the server for every routine call and statement of every object (about "
            "ten a variable, a million for the project), where the peer sends 1,000 rows an execution; "
            "the statements are prepared once on the connection"),
    row("Project database, PostgreSQL: a version of 100,000 variables opened with every lock",
        "bench_korvo_repository", "BM_OpenAllLocks/PostgreSQL/iterations:1/real_time", "real",
        [("BM_PeerReadVersion/PostgreSQL/iterations:1/real_time", "SELECT and INSERT ... SELECT per table")],
        [("peer", 2.0)],
        gap="opening the version first deletes the working version's rows (2.1 million) before it copies "
            "the chosen one, which the peer's copy into empty tables does not; the load's joins no longer "
            "fall into nested loops over whole versions on tables without statistics (151.5 s before)"),
    row("Exchange table, SQLite: the 100,000-variable station tree exported", "bench_korvo_exchange",
        "BM_Export/SQLite/iterations:1/real_time", "real",
        [("BM_PeerInsertRows/SQLite/iterations:1/real_time", "bare INSERT, parameter arrays")],
        [("peer", 1.3), ("limit", 2000 * MS)]),
    row("Exchange table, SQLite: the 100,000-variable station tree imported", "bench_korvo_exchange",
        "BM_Import/SQLite/iterations:1/real_time", "real",
        [("BM_PeerSelectRows/SQLite/iterations:1/real_time", "bare SELECT")],
        [("peer", 1.2)], gap=SQLITE_EXCHANGE_GAP),
    row("Exchange table, PostgreSQL: the 100,000-variable station tree exported", "bench_korvo_exchange",
        "BM_Export/PostgreSQL/iterations:1/real_time", "real",
        [("BM_PeerInsertRows/PostgreSQL/iterations:1/real_time", "bare INSERT, parameter arrays")],
        [("peer", 1.3)]),
    row("Exchange table, PostgreSQL: the 100,000-variable station tree imported", "bench_korvo_exchange",
        "BM_Import/PostgreSQL/iterations:1/real_time", "real",
        [("BM_PeerSelectRows/PostgreSQL/iterations:1/real_time", "bare SELECT")],
        [("peer", 1.3)]),
    row("Exchange table, SQLite: export beside the table's bytes written", "bench_korvo_exchange",
        "BM_Export/SQLite/iterations:1/real_time", "real",
        [("BM_PeerWriteBytes/SQLite/iterations:1/real_time", "plain write")], [], "no goal set"),
    row("Exchange table, SQLite: import beside the table's bytes read", "bench_korvo_exchange",
        "BM_Import/SQLite/iterations:1/real_time", "real",
        [("BM_PeerReadBytes/SQLite/iterations:1/real_time", "plain read")], [], "no goal set"),
    row("Assignment dialog opened on 100,000 variables (entry of every object)", "bench_korvo_assign",
        "BM_OpenAssignDialog/computers/iterations:3/real_time", "real", [], [("limit", 1000 * MS)]),
    row("Assignment dialog opened on 100,000 variables, then the groups view with the sorted object list",
        "bench_korvo_assign", "BM_OpenAssignDialog/objectList/iterations:3/real_time", "real", [], [],
        "no goal set: the goal of 1 s is the opening's, the row above"),
    row("Per-computer project of every object, 100,000 variables", "bench_korvo_assign",
        "BM_GenerateEntry/iterations:3/real_time", "real",
        [("BM_SaveProject/iterations:3/real_time", "the document's own save")], [("peer", 1.5)]),
    row("Graphic library load, 100 groups x 50 items x 8 objects", "bench_korvo_library", "BM_LoadLibrary",
        "cpu", [("BM_BareGroups", "bare object archive read")], [("peer", 1.3), ("limit", 100 * MS)]),
    row("Variable join dialog, 20 template parameters in 100,000 variables", "bench_korvo_library",
        "BM_JoinTemporaries", "cpu", [], [("limit", 2 * MS)]),
    row("OPC item browse dialog opened on 10,000 items", "bench_korvo_opc_items", "BM_OpenOnItems", "cpu",
        [("BM_BrowserCalls", "browser calls alone")], [("peer", 1.5)],
        gap="both pages must be sorted by the collation when the dialog opens, and that sort alone (the row "
            "below: each name's key made once, the keys sorted, no widget) is about 5 times the browser "
            "calls; the rest is the 10,000 rows of the tree and the list in the platform's widgets"),
    row("OPC item browse dialog: the two pages' sort of 10,000 names, alone", "bench_korvo_opc_items",
        "BM_PagesSortAlone", "cpu", [("BM_BrowserCalls", "browser calls alone")], [],
        "no goal set: the least the pages' sort costs, whatever holds the rows"),
    row("Event definitions dialog opened over 10,000 definitions", "bench_korvo_event_settings",
        "BM_OpenOverDefinitions", "cpu", [("BM_CopyDefinitions", "the two lists' copies alone")],
        [("limit", 200 * MS)]),
] + [
    # The station sheet's variable pages over 100,000 variables: the next variable selected with
    # each page active, beside pages that show only the name.
    row("Station sheet, next variable selected, %s page active" % page, "bench_korvo_engineering",
        "BM_SelectNextVariable/%d" % position, "cpu",
        [("BM_SelectNextVariableNameOnly/%d" % position, "name-only pages")], [("limit", 2 * MS)])
    for position, page in enumerate(["type", "value", "validity", "physical limits", "limits", "access",
                                     "archive", "archive limits", "messages"])
] + [
    row("Station sheet, physical range changed with every value in percent", "bench_korvo_engineering",
        "BM_RangeChangeInPercent", "cpu", [], [("limit", 50 * US)]),
    row("Station sheet, type page of a status value listing 1,000 data blocks", "bench_korvo_engineering",
        "BM_StatusValueTypePage", "cpu", [], [("limit", 20 * MS)]),
    row("Identifier manager, every category loaded, 100,000 variables", "bench_korvo_id_manager",
        "BM_IdManagerLoad/iterations:5", "real", [], [("limit", 300 * MS)]),
    row("Identifier manager, gaps filled over the whole project, 100,000 variables", "bench_korvo_id_manager",
        "BM_IdManagerFillGaps/iterations:5", "real", [], [("limit", 300 * MS)]),
    row("Identifier manager, duplicate check, 100,000 variables", "bench_korvo_id_manager",
        "BM_IdManagerCheck/iterations:5", "real", [], [("limit", 300 * MS)]),
    row("Script editor, 1 MB text with 2,000 module headers loaded and coloured", "bench_korvo_script_editor",
        "BM_LoadAndColour/iterations:3", "cpu",
        [("BM_PeerPlainEditLoad/iterations:3", "plain edit taking the text")],
        [("peer", 2.0), ("limit", 150 * MS)]),
    row("Script editor, a typed character with the caret's place shown, 1 MB text",
        "bench_korvo_script_editor", "BM_TypedCharacter", "cpu", [], [("limit", 1 * MS)]),
    row("Script editor, Ctrl+] from the first brace to the last, 1 MB text", "bench_korvo_script_editor",
        "BM_MatchAcrossTheText", "cpu", [], [("limit", 5 * MS)]),
    row("Script editor, join and split of 2,000 modules", "bench_korvo_script_editor", "BM_JoinAndSplit",
        "cpu", [("BM_PeerCopyBytes", "copy of the bytes")], [("limit", 20 * MS)]),
    # The script engine's base line: a chain of 1,000 plain test actions (the numeric package's
    # chains below are measured against the same length), with invalid values propagating and
    # with the execution budget armed.
    row("Script base line: chain of 1,000 actions, valid values", "bench_evalcore", "BM_ChainOfValidValues",
        "cpu", [], [], "no goal set"),
    row("Script base line: chain of 1,000 actions, invalid values", "bench_evalcore",
        "BM_ChainOfInvalidValues", "cpu", [("BM_ChainOfValidValues", "valid values")], [], "no goal set"),
    row("Script base line: chain of 1,000 actions, budget armed", "bench_evalcore",
        "BM_ChainOfValidValuesWithBudget", "cpu", [("BM_ChainOfValidValues", "budget not armed")], [],
        "no goal set"),
] + [
    # The numeric package's actions, chains of 1,000.
    row("Numeric package: chain of 1,000 actions, %s" % title, "bench_numset", bench, "cpu", [], [],
        "no goal set")
    for title, bench in [("long addition", "BM_LongAddition"), ("float addition", "BM_FloatAddition"),
                         ("mixed addition", "BM_MixedAddition"), ("long multiplication", "BM_LongMultiplication"),
                         ("guarded long division", "BM_GuardedLongDivision"),
                         ("guarded float division", "BM_GuardedFloatDivision"),
                         ("long comparison", "BM_LongComparison"), ("float comparison", "BM_FloatComparison"),
                         ("sine in degrees", "BM_SineInDegrees"), ("negation", "BM_Negation"),
                         ("day of month", "BM_DayOfMonth"), ("invalid operands", "BM_InvalidOperands"),
                         ("refused divisor", "BM_RefusedDivisor")]
] + [
    # The process model's stored form over 100,000 variables in 1,000 data blocks, and raw values
    # (4,096 a pass) of some of the data types the benchmark covers.
    row("Process model: 100,000 variables stored", "bench_korvo_process", "BM_StoreVariables", "cpu", [], [],
        "no goal set"),
    row("Process model: 100,000 variables loaded", "bench_korvo_process", "BM_LoadVariables", "cpu", [], [],
        "no goal set"),
] + [
    row("Process model: 4,096 raw values %s, data type %d" % (verb, code), "bench_korvo_process",
        "BM_%sRaw/code:%d" % (bench, code), "cpu", [], [], "no goal set")
    for bench, verb in [("Decode", "decoded"), ("Encode", "encoded")] for code in (0, 5, 11, 15)
] + [
    # The project document over the large project, in "C" and in Czech.
    row("Project document: 100,000 variables saved", "bench_korvo_project", "BM_SaveLargeProject/iterations:3",
        "cpu", [], [], "no goal set"),
    row("Project document: 100,000 variables opened, C", "bench_korvo_project",
        "BM_OpenLargeProject/C/iterations:3", "cpu", [], [], "no goal set"),
    row("Project document: 100,000 variables opened, Czech", "bench_korvo_project",
        "BM_OpenLargeProject/cs_CZ/iterations:3", "cpu", [], [], "no goal set"),
    row("Project document: variable indexes built, C", "bench_korvo_project",
        "BM_BuildVariableIndexes/C/iterations:3", "cpu", [], [], "no goal set"),
    row("Project document: variable indexes built, Czech", "bench_korvo_project",
        "BM_BuildVariableIndexes/cs_CZ/iterations:3", "cpu", [], [], "no goal set"),
    # The program log and the archive writer's hand-off (threads: wall time, rates).
    row("Program log: lines appended, one thread", "bench_program_log", "AppendLines/real_time/threads:1",
        "items_per_second", [], [], "no goal set"),
    row("Program log: lines appended, four threads", "bench_program_log", "AppendLines/real_time/threads:4",
        "items_per_second", [], [], "no goal set"),
    row("Archive writer hand-off, one-record transactions", "bench_korvo_archive_writer",
        "BM_WriterHandOff/records:1/real_time", "items_per_second",
        [("BM_MutexDequeHandOff/records:1/real_time", "mutex and deque hand-off")], [], "no goal set"),
    row("Archive writer hand-off, 60-record transactions", "bench_korvo_archive_writer",
        "BM_WriterHandOff/records:60/real_time", "items_per_second",
        [("BM_MutexDequeHandOff/records:60/real_time", "mutex and deque hand-off")], [], "no goal set"),
    row("Archive writer: backup of 20,000 records drained into SQLite", "bench_korvo_archive_writer",
        "BM_ReplayDrain/real_time", "items_per_second",
        [("BM_DirectWrite/real_time", "the store's direct write")], [("peer", 0.5)]),
    row("Archive writer: queue call while the writer spills to its backup, p99", "bench_korvo_archive_writer",
        "BM_QueueWhileSpilling/real_time", "producer_p99_ns", [], [("limit", 1 * US)]),
    # Calls through proxies to another apartment and another process, beside a bare socket
    # ping-pong of the same bytes.
    row("Empty call across processes", "bench_platform_com", "BM_CrossProcessEmptyCall", "real",
        [("BM_SocketPingPongOfAnEmptyCall", "socket ping-pong")], [("peer", 3.0)]),
    row("Empty call across processes, unpinned", "bench_platform_com.unpinned", "BM_CrossProcessEmptyCall",
        "real", [("BM_SocketPingPongOfAnEmptyCall", "socket ping-pong")], [("peer", 3.0)], gap=UNPINNED_CALL_GAP),
    row("Empty call to another apartment", "bench_platform_com", "BM_InProcessEmptyCall", "real",
        [("BM_SocketPingPongOfAnEmptyCall", "socket ping-pong")], [], "no goal set"),
    row("Empty call over the network", "bench_platform_com", "BM_NetworkEmptyCall", "real",
        [("BM_TcpPingPongOfAnEmptyCall", "TCP ping-pong")], [("peer", 3.0)]),
    row("Call of 10,000 VARIANTs across processes", "bench_platform_com", "BM_CrossProcessCallOf10000Variants",
        "items_per_second", [], [("limit", 5 * M)]),
    row("Call of 10,000 VARIANTs to another apartment", "bench_platform_com", "BM_InProcessCallOf10000Variants",
        "items_per_second", [], [("limit", 5 * M)]),
    row("Call of 10,000 VARIANTs across processes beside the bare ping-pong", "bench_platform_com",
        "BM_CrossProcessCallOf10000Variants", "real",
        [("BM_SocketPingPongOf10000Variants", "socket ping-pong of the same bytes")], [], "no goal set"),
    # The log-in's hashes (Argon2id, 64 MiB, two passes). The goal of four at a time (at most
    # 0.35x one after another) holds on 4 or more cores; pinned to one processor it cannot gain.
    row("Log-in: one slot check", "bench_korvo_login", "OneSlotCheck/min_time:1.000/real_time", "real", [], [],
        "no goal set"),
    row("Log-in: wrong group password, 16 slots four at a time", "bench_korvo_login",
        "WrongGroupPassword/parallel:4/iterations:5/real_time", "real",
        [("WrongGroupPassword/parallel:1/iterations:5/real_time", "one after another")], [],
        "pinned to one processor: the goal, at most 0.35x on 4 or more cores, is not measured here"),
    # The main window: the idle command-state pass, the object search over 200 pages of 500
    # items, the layout capture and the project information's counts.
    row("Main window idle pass: three tool bars, the status bar and an open menu", "bench_korvo_frame",
        "BM_IdlePassWithBars", "cpu", [("BM_IdlePassWithoutBars", "the open menu alone")],
        [("limit", 100 * US)]),
] + [
    row("Object search, %s, %s, 200 pages of 500 items" % (kind_title, flags_title), "bench_korvo_frame",
        "BM_FindObjects/%d/%d" % (kind, flags), "cpu", [("BM_MatchLoop/%d" % flags, "plain loop of the names")],
        [("peer", 1.5), ("limit", 30 * MS)])
    for kind, kind_title in [(1, "variables, a hit an item"), (2, "variables, a hit an object"),
                             (3, "variables with enable, a hit an item"),
                             (4, "variables with enable, a hit an object"), (5, "item names")]
    for flags, flags_title in [(0, "part ignoring case"), (1, "part"), (2, "whole name ignoring case"),
                               (3, "whole name")]
] + [
    row("Main window: layout captured with the title", "bench_korvo_frame", "BM_CaptureLayoutAndTitle", "cpu",
        [], [("limit", 50 * US)]),
    row("Project information: counts over 100,000 variables", "bench_korvo_frame", "BM_ProjectInformationCounts",
        "cpu", [], [("limit", 20 * MS)]),
    # The operator's pointer on a run-mode page of 20,000 operable objects.
    row("Run-mode page: operable object under the pointer, 20,000 objects", "bench_korvo_operate",
        "BM_HitTestOperableObject", "cpu", [("BM_PlainRectangleScan", "plain scan of the rectangles")],
        [("limit", 100 * US)]),
    row("Run-mode page: press to pixels", "bench_korvo_operate", "BM_PressToPixels", "cpu", [],
        [("limit", 2 * MS)]),
    # Pages and the report document through their files.
    row("Page list: 100 pages of 100 items copied and pasted", "bench_korvo_pagelist", "BM_CopyPaste", "cpu",
        [("BM_ProjectSaveOpen", "project saved and opened")], [("peer", 1.3)]),
    row("Report document of 1,000 items saved", "bench_korvorep_file", "BM_SaveDocument", "cpu",
        [("BM_WriteBytes", "plain write")], [], "no goal set"),
    row("Report document of 1,000 items opened", "bench_korvorep_file", "BM_OpenDocument", "cpu",
        [("BM_ReadBytes", "plain read")], [], "no goal set"),
    # The run cycle's test pass and the layout over a page of 50,000 objects.
    row("Page test pass, 5,000 items of 10 objects", "bench_korvo_screens", "BM_TestPass", "cpu",
        [("BM_BareVirtualLoop", "bare virtual loop")], [], "no goal set"),
    row("Page layout, 5,000 items of 10 objects", "bench_korvo_screens", "BM_Layout", "cpu",
        [("BM_BareVirtualLoop", "bare virtual loop")], [], "no goal set"),
    # The shared controls: the multi-tab control over 100,000 objects, the resizing dialog.
    row("Multi-tab control: 100,000 objects filled, tree and list sorted", "bench_korvo_tools",
        "FillSortAllAndListSort/iterations:3", "cpu", [], [], "no goal set"),
    row("Multi-tab control: 100,000 objects filled", "bench_korvo_tools", "Fill/iterations:3", "cpu", [], [],
        "no goal set"),
    row("Multi-tab control: the tree's levels sorted", "bench_korvo_tools", "TreeSortAll/iterations:3", "cpu",
        [("StdSortOfTheTexts/iterations:3", "std::sort of the texts")], [], "no goal set"),
    row("Multi-tab control: the list sorted", "bench_korvo_tools", "ListSort/iterations:3", "cpu",
        [("StdSortOfTheTexts/iterations:3", "std::sort of the texts")], [], "no goal set"),
    row("Resizing dialog: 200 anchored controls placed", "bench_korvo_tools", "PlaceTwoHundredControls", "cpu",
        [], [], "no goal set"),
]

# ---------------------------------------------------------------------------------------------

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def load(folder):
    """Program name -> {run name -> entry}: the median rows, and the errors of failed runs."""
    results = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        program = os.path.splitext(os.path.basename(path))[0]
        runs = {}
        try:
            with open(path, encoding="utf-8") as file:
                data = json.load(file)
        except (OSError, ValueError) as error:
            results[program] = {"": {"error": "unreadable output (%s)" % error}}
            continue
        for entry in data.get("benchmarks", []):
            name = entry.get("run_name", entry.get("name", ""))
            if entry.get("error_occurred"):
                runs.setdefault(name, {"error": entry.get("error_message", "failed")})
            elif entry.get("run_type") == "aggregate" and entry.get("aggregate_name") == "median":
                runs[name] = entry
            elif entry.get("run_type") == "iteration" and name not in runs:
                runs[name] = entry  # a single run, without repetitions
        results[program] = runs
    return results


def is_time_figure(figure):
    return figure in ("cpu", "real") or figure.endswith("_ns")


def value(results, program, bench, figure):
    """(value, is_time, missing reason): a time in ns or a rate per second."""
    runs = results.get(program)
    if runs is None:
        return None, False, "%s did not run" % program
    entry = runs.get(bench)
    if entry is None:
        return None, False, "no %s in %s" % (bench, program)
    if "error" in entry:
        return None, False, entry["error"]
    if figure in ("cpu", "real"):
        time = entry.get("cpu_time" if figure == "cpu" else "real_time")
        if time is None:
            return None, True, "no time"
        return time * TO_NS.get(entry.get("time_unit", "ns"), 1.0), True, None
    if figure not in entry:
        return None, is_time_figure(figure), "no counter %s" % figure
    return float(entry[figure]), is_time_figure(figure), None


def time_text(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def rate_text(per_second):
    return "%.3g M/s" % (per_second / M)


def text(amount, is_time):
    return time_text(amount) if is_time else rate_text(amount)


def evaluate(results, spec):
    """One table line: path, figure, peer or limit, ratio, goal, met."""
    figure, is_time, missing = value(results, spec["program"], spec["bench"], spec["figure"])
    # The peer: the fastest of those measured.
    peer = None
    peer_missing = []
    for bench, label in spec["peers"]:
        amount, _, why = value(results, spec["program"], bench, spec["figure"])
        if amount is None or amount <= 0:
            peer_missing.append("%s: %s" % (label, why or "zero"))
            continue
        if peer is None or (amount < peer[0] if is_time else amount > peer[0]):
            peer = (amount, label)
    limits = [target for kind, target in spec["goals"] if kind == "limit"]
    goal_texts = []
    for kind, target in spec["goals"]:
        timed = is_time_figure(spec["figure"])
        if kind == "limit":
            goal_texts.append(("<= " if timed else ">= ") + text(target, timed))
        elif kind == "beyond":
            goal_texts.append("<= peer + " + text(target, True))
        else:
            goal_texts.append(("<= %.1fx peer" if timed else ">= %.1fx peer") % target)
    line = {"path": spec["path"], "goal": ", ".join(goal_texts) or "-", "note": spec["note"],
            "gap": spec["gap"]}
    if figure is None:
        line.update(figure="missing: " + missing, peer="-", ratio="-", met="missing")
        return line
    line["figure"] = text(figure, is_time)
    if peer is not None:
        line["peer"] = "%s %s" % (peer[1], text(peer[0], is_time))
        line["ratio"] = "%.2fx" % (figure / peer[0])
    elif spec["peers"]:
        line["peer"] = "missing (" + "; ".join(peer_missing) + ")"
        line["ratio"] = "-"
    elif limits:
        line["peer"] = "limit " + text(limits[0], is_time)
        line["ratio"] = "%.2fx" % (figure / limits[0])
    else:
        line["peer"] = "-"
        line["ratio"] = "-"
    met = True
    unknown = False
    for kind, target in spec["goals"]:
        if kind == "limit":
            met &= figure <= target if is_time else figure >= target
        elif peer is None:
            unknown = True
        elif kind == "beyond":
            met &= figure - peer[0] <= target
        else:
            ratio = figure / peer[0]
            met &= ratio <= target if is_time else ratio >= target
    if not spec["goals"]:
        line["met"] = "no goal"
    else:
        line["met"] = "NO" if not met else ("peer missing" if unknown else "yes")
    return line


COLUMNS = [("path", "Hot path"), ("figure", "Figure"), ("peer", "Peer or limit"),
           ("ratio", "Ratio"), ("goal", "Goal"), ("met", "Met")]


def plain(lines):
    widths = [max(len(title), *(len(line[key]) for line in lines)) for key, title in COLUMNS]
    out = ["  ".join(title.ljust(width) for (_, title), width in zip(COLUMNS, widths)).rstrip(),
           "  ".join("-" * width for width in widths)]
    for line in lines:
        out.append("  ".join(line[key].ljust(width) for (key, _), width in zip(COLUMNS, widths)).rstrip())
    return "\n".join(out)


def markdown(lines):
    out = ["| " + " | ".join(title for _, title in COLUMNS) + " |",
           "|" + "|".join("---" for _ in COLUMNS) + "|"]
    for line in lines:
        cells = [line[key].replace("|", "\\|") for key, _ in COLUMNS]
        if line["note"]:
            cells[0] += " (" + line["note"] + ")"
        out.append("| " + " | ".join(cells) + " |")
    return "\n".join(out)


def gap_lines(lines):
    return ["- %s: %s." % (line["path"], line["gap"]) for line in lines
            if line["gap"] and line["met"] == "NO"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--machine", default="")
    parser.add_argument("--write")
    args = parser.parse_args()
    results = load(args.folder)
    lines = [evaluate(results, spec) for spec in ROWS]
    print()
    print("== The hot paths against their peers and goals (medians; ratio = figure / peer or limit)")
    if args.machine:
        print(args.machine)
    print(plain(lines))
    held = [line for line in lines if line["met"] != "no goal"]
    summary = "%d of %d goals met" % (sum(line["met"] == "yes" for line in held), len(held))
    for state, words in (("NO", "not met"), ("missing", "figure missing"), ("peer missing", "peer missing")):
        paths = [line["path"] for line in held if line["met"] == state]
        if paths:
            summary += "; %s: %s" % (words, "; ".join(paths))
    print(summary)
    gaps = gap_lines(lines)
    if gaps:
        print("Known gaps:")
        print("\n".join(gaps))
    if args.write:
        # Only the table's part is the run's: the sections after it ("## ...", figures measured by
        # hand) stay as they are.
        kept = ""
        try:
            with open(args.write, encoding="utf-8") as file:
                previous = file.read()
            start = previous.find("\n## ")
            if start >= 0:
                kept = previous[start + 1:]
        except OSError:
            pass
        with open(args.write, "w", encoding="utf-8") as file:
            file.write("# Performance\n\n")
            file.write("The latest table of `make bench` (written by it): each hot path, its figure "
                       "(the median of the runs), the peer measured in the same program run or the "
                       "limit it is held to, the ratio of the figure to that peer or limit, and the "
                       "goal. Times are per iteration of the benchmark (processor time for work on one "
                       "thread, wall time where it crosses threads or processes), rates in millions "
                       "per second (M/s); the peer shown is the fastest of those measured.\n\n")
            if args.machine:
                file.write(args.machine + "\n\n")
            file.write(markdown(lines) + "\n")
            file.write("\n" + summary + ".\n")
            if gaps:
                file.write("\nKnown gaps:\n\n" + "\n".join(gaps) + "\n")
            if kept:
                file.write("\n" + kept)
    return 0


if __name__ == "__main__":
    sys.exit(main())
