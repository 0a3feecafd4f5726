// The report items' property dialogs and their texts: the value field, the catch time field
// and the axes of the trend graph. Controls of the same meaning keep one id in every dialog.
// Only #define lines.
#pragma once

// ---- dialogs

#define IDD_REP_LINE 100
#define IDD_REP_TEXT 104
#define IDD_REP_VALUE 109
#define IDD_REP_TIME_VALUE 118
#define IDD_REP_VALUE_STATE 120
#define IDD_REP_PAGE_NUMBER 114
#define IDD_REP_DATE 115
#define IDD_REP_SYSTEM_VALUE 620
#define IDD_REP_CATCH_TIME 623
#define IDD_REP_VALUE_AXIS 625
#define IDD_REP_TIME_AXIS 626
#define IDD_REP_FIRST_LAST 110
#define IDD_REP_MIN_MAX 111
#define IDD_REP_COUNTER 619
#define IDD_REP_CALC_VALUE 644
#define IDD_REP_TREND_GRAPH 624
#define IDD_REP_GRAPH_COLOURS 627
#define IDD_REP_FRAME 102
#define IDD_REP_RECTANGLE 105
#define IDD_REP_BITMAP 103
#define IDD_REP_REPORT_NAME 628
#define IDD_REP_SCAN_VALUE 618
#define IDD_REP_VALUE_FOR_SCAN 622
#define IDD_REP_CATCH_MULT 642
#define IDD_REP_ERROR_VALUE 112
#define IDD_REP_ERROR_COUNTER 113

// ---- controls

#define IDC_REP_USE_MASK 158
#define IDC_REP_MASK 159
#define IDC_REP_GROUP 203
// The value state field's current band's lower and upper bound, and its lower and upper limit.
#define IDC_REP_BAND_LOWER 2163
#define IDC_REP_BAND_UPPER 2164
#define IDC_REP_LOWER_LIMIT 2205
#define IDC_REP_UPPER_LIMIT 2206
// The current band (from 1) and the number of bands.
#define IDC_REP_BAND_CURRENT 2314
#define IDC_REP_BAND_COUNT 2316
// Group mode 0 (the first row of the group), 1 (every row).
#define IDC_REP_GROUP_MODE_FIRST 207
#define IDC_REP_GROUP_MODE_EVERY 208
// Group mode 2 (stretched with the group's rows).
#define IDC_REP_GROUP_MODE_THIRD 209
#define IDC_REP_THREE_STEP 228
#define IDC_REP_ENGINEERING 229
#define IDC_REP_RANGE_LOW 230
#define IDC_REP_RANGE_HIGH 240
// The line's pen styles solid, dash, dot, dash-dot, dash-dot-dot.
#define IDC_REP_STYLE_SOLID 2100
#define IDC_REP_STYLE_DASH 2101
#define IDC_REP_STYLE_DOT 2102
#define IDC_REP_STYLE_DASH_DOT 2103
#define IDC_REP_STYLE_DASH_DOT_DOT 2104
#define IDC_REP_TRANSPARENT 2105
#define IDC_REP_BK_COLOUR 2106
#define IDC_REP_TEXT_COLOUR 2107
// The preview pane the dialog draws its working copy in.
#define IDC_REP_PREVIEW 2109
#define IDC_REP_LINE_WIDTH 2108
#define IDC_REP_FONT 2188
#define IDC_REP_HALIGN_LEFT 2189
#define IDC_REP_HALIGN_RIGHT 2190
#define IDC_REP_HALIGN_CENTRE 2191
#define IDC_REP_VALIGN_TOP 2192
#define IDC_REP_VALIGN_BOTTOM 2193
#define IDC_REP_VALIGN_CENTRE 2194
#define IDC_REP_SINGLE_LINE 2195
#define IDC_REP_SAMPLE 2198
// The static text's text (the edit of the value fields' sample).
#define IDC_REP_TEXT 2198
#define IDC_REP_TYPE_OLD 2199
#define IDC_REP_TYPE_LONG 2200
#define IDC_REP_TYPE_FLOAT 2201
#define IDC_REP_ALT_FORMAT 2202
#define IDC_REP_DIGITS 2203
#define IDC_REP_DECIMALS 2204
// The date field's kind (date, time of day) and date form (short, long), and its seconds.
#define IDC_REP_KIND_DATE 2217
#define IDC_REP_KIND_TIME 2218
#define IDC_REP_SHORT_DATE 2219
#define IDC_REP_LONG_DATE 2220
#define IDC_REP_WITH_SECONDS 2222
#define IDC_REP_TIME_SETTING 2218
#define IDC_REP_DURATION 2219
#define IDC_REP_PERIOD 2220
#define IDC_REP_VARIABLE 2226
#define IDC_REP_TIME_OF_DAY 2227
// The time value field's time kinds (time of day, offset after the start, step of a period),
// its step number and what it shows (the moment, the value).
#define IDC_REP_TIME_KIND_DAY 2227
#define IDC_REP_TIME_KIND_OFFSET 2228
#define IDC_REP_TIME_KIND_STEP 2229
#define IDC_REP_CATCH_WINDOW 2230
#define IDC_REP_STEP_NUMBER 2231
#define IDC_REP_SHOW_MOMENT 2233
#define IDC_REP_SHOW_VALUE 2234
// The system value field's facts 0 to 11 (one radio button each).
#define IDC_REP_FACT_FIRST 2247
#define IDC_REP_FACT_LAST 2258

// The condition fields (minimum/maximum, counter, calculated value): limit B and limit A, the
// conditions band, change, rise and fall, periodic rows with their period and longest duration.
#define IDC_REP_LIMIT_B 2205
#define IDC_REP_LIMIT_A 2206
#define IDC_REP_COND_BAND 2240
#define IDC_REP_COND_CHANGE 2241
#define IDC_REP_COND_RISE 2242
#define IDC_REP_COND_FALL 2243
#define IDC_REP_PERIODIC 2245
#define IDC_REP_ROW_PERIOD 2246
#define IDC_REP_MAX_DURATION 2259
// The minimum/maximum field's columns (date, time of day, value, kind, previous value); the
// first/last value field's outputs are the first four (date, time of day, value, table text).
#define IDC_REP_ROW_DATE 2232
#define IDC_REP_ROW_TIME 2233
#define IDC_REP_ROW_VALUE 2234
#define IDC_REP_ROW_KIND 2235
#define IDC_REP_ROW_PREVIOUS 2236
// The counter's outputs: count, total time, percentage.
#define IDC_REP_OUT_COUNT 2236
#define IDC_REP_OUT_TIME 2237
#define IDC_REP_OUT_PERCENT 2238
// The first/last value field: first, last or difference; the counter's direction; the
// overflow value.
#define IDC_REP_SEL_FIRST 2260
#define IDC_REP_SEL_LAST 2261
#define IDC_REP_SEL_DIFFERENCE 2262
#define IDC_REP_COUNTER_RISING 2263
#define IDC_REP_COUNTER_FALLING 2264
#define IDC_REP_OVERFLOW 2265
// The calculated value field: its value variable, its condition variable, its result kind.
#define IDC_REP_VALUE_VARIABLE 128
#define IDC_REP_CONDITION_VARIABLE 129
#define IDC_REP_RESULT_KIND 2300
// The trend graph: its sample period, the buttons of its colours and of its two axes, the
// number of curves and the current curve.
#define IDC_REP_SAMPLE_PERIOD 224
#define IDC_REP_GRAPH_COLOURS 225
#define IDC_REP_VALUE_AXIS 226
#define IDC_REP_TIME_AXIS 227
#define IDC_REP_CURVE_COUNT 2330
#define IDC_REP_CURRENT_CURVE 2331
// The trend graph's colours and lines: the outline check box (the text colour's id), the
// colours of the plot background, the current curve, the plot frame, the grid and the outline,
// the dotted grid, plot frame and grid check boxes and the current curve's pen width.
#define IDC_REP_OUTLINE 2107
#define IDC_REP_PLOT_BK_COLOUR 241
#define IDC_REP_CURVE_COLOUR 242
#define IDC_REP_PLOT_FRAME_COLOUR 243
#define IDC_REP_GRID_COLOUR 244
#define IDC_REP_OUTLINE_COLOUR 245
#define IDC_REP_DOTTED_GRID 246
#define IDC_REP_PLOT_FRAME 247
#define IDC_REP_GRID 248
#define IDC_REP_PEN_WIDTH 249
// The rectangle: solid fill, the six hatches (horizontal, vertical, backward diagonal, forward
// diagonal, cross, diagonal cross), the outline and rounded corners.
#define IDC_REP_FILL_SOLID 2100
#define IDC_REP_HATCH_HORIZONTAL 2110
#define IDC_REP_HATCH_VERTICAL 2111
#define IDC_REP_HATCH_BDIAGONAL 2112
#define IDC_REP_HATCH_FDIAGONAL 2113
#define IDC_REP_HATCH_CROSS 2114
#define IDC_REP_HATCH_DIAGCROSS 2115
#define IDC_REP_OUTLINE_FLAG 2207
#define IDC_REP_ROUNDED 2208
// The bitmap item's file and its file chooser.
#define IDC_REP_BITMAP_FILE 2183
#define IDC_REP_BITMAP_BROWSE 2184
// The name of a pasted report.
#define IDC_REP_REPORT_NAME 250
// The value-for-scan field's offset after the scan's start.
#define IDC_REP_SCAN_OFFSET 2176
// The multiple catch field: the configured variables (several selected), what it prints (date,
// time of day, value, name, comment) and its extra setting.
#define IDC_REP_CATCH_LIST 2320
#define IDC_REP_CATCH_OUT_DATE 2321
#define IDC_REP_CATCH_OUT_TIME 2322
#define IDC_REP_CATCH_OUT_VALUE 2323
#define IDC_REP_CATCH_OUT_NAME 2324
#define IDC_REP_CATCH_OUT_COMMENT 2325
#define IDC_REP_CATCH_EXTRA 2332
// The error value field's selection of record kinds: messages, (none), sections, texts, run
// marks, access levels, recipes, operator comments, operator texts, event comments; the one only
// shown; the seconds within which texts merge.
#define IDC_REP_SEL_MESSAGES 210
#define IDC_REP_SEL_UNUSED 211
#define IDC_REP_SEL_SECTIONS 212
#define IDC_REP_SEL_TEXTS 213
#define IDC_REP_SEL_RUN_MARKS 214
#define IDC_REP_SEL_ACCESS 216
#define IDC_REP_SEL_RECIPES 217
#define IDC_REP_SEL_COMMENTS 260
#define IDC_REP_SEL_OPERATOR 261
#define IDC_REP_SEL_EVENT_COMMENTS 262
#define IDC_REP_SEL_SHOWN 141
#define IDC_REP_MERGE_SECONDS 254
// The message fields' groups (all, none, the list "1" to "16") and class filter bits.
#define IDC_REP_ALL_GROUPS 3
#define IDC_REP_NO_GROUPS 4
#define IDC_REP_GROUP_LIST 2326
#define IDC_REP_CLASS_1 2327
#define IDC_REP_CLASS_2 2328
#define IDC_REP_CLASS_3 2329
// The error value field's outputs (date, time of day, kind, text); the error counter's (text,
// count, active time, percentage) begin at the last of them.
#define IDC_REP_EVENT_OUT_DATE 2209
#define IDC_REP_EVENT_OUT_TIME 2210
#define IDC_REP_EVENT_OUT_KIND 2211
#define IDC_REP_EVENT_OUT_TEXT 2212
#define IDC_REP_MSG_OUT_TEXT 2212
#define IDC_REP_MSG_OUT_COUNT 2213
#define IDC_REP_MSG_OUT_TIME 2214
#define IDC_REP_MSG_OUT_PERCENT 2215

// ---- texts

// Follows an item's type name in the caption of its property dialog.
#define IDS_REP_PROPERTIES_SUFFIX 1999

// The bitmap file chooser's title and filter (the main program's texts, in this library too).
#define IDS_BITMAP_OPEN_TITLE 30387
#define IDS_BITMAP_FILTER 30392

// ---- kinds of the minimum/maximum field's rows
#define IDS_REP_ROW_START 10141
#define IDS_REP_ROW_END 10142
#define IDS_REP_ROW_SAMPLE 10143
#define IDS_REP_ROW_AFTER_SAMPLE 10146
#define IDS_REP_ROW_MESSAGE 10193

// ---- the calculated value field's results: sum, average, count, minimum, maximum
#define IDS_REP_RESULT_SUM 2400
#define IDS_REP_RESULT_AVERAGE 2401
#define IDS_REP_RESULT_COUNT 2402
#define IDS_REP_RESULT_MINIMUM 2403
#define IDS_REP_RESULT_MAXIMUM 2404

// The tabbed dialog and the control chart's settings on its tabs.
#define IDD_REP_TABBED 631
#define IDD_REP_CHART_TEXT 632
#define IDD_REP_CHART_OUTPUT 633
#define IDD_REP_CHART_CURVE 634
#define IDD_REP_CHART_LIMITS 635
#define IDD_REP_CHART_SAMPLING 636
#define IDD_REP_CHART_AXES 637
#define IDS_REP_CHART_CAPTION 10188
#define IDS_REP_CHART_MEANS 10260
#define IDS_REP_CHART_RANGES 10261
#define IDS_REP_CHART_DEVIATIONS 10262
#define IDS_REP_CHART_NO_SUBGROUP 10264
#define IDC_REP_CHART_SPAN 2268
#define IDC_REP_CHART_SIZE 2269
#define IDC_REP_CHART_STEP 2270
#define IDC_REP_CHART_UPPER_SPEC 2271
#define IDC_REP_CHART_LOWER_SPEC 2272
#define IDC_REP_CHART_TARGET 2273
#define IDC_REP_CHART_SIGMA 2274
#define IDC_REP_CHART_GIVEN 2275
#define IDC_REP_CHART_SPEC 2276
#define IDC_REP_CHART_TARGET_LABEL 2277
#define IDC_REP_CHART_SIGMA_LABEL 2278
#define IDC_REP_CHART_UPPER_LABEL 2279
#define IDC_REP_CHART_LOWER_LABEL 2280
#define IDC_REP_CHART_CHOICE_FIRST 2281
#define IDC_REP_CHART_CHOICE_LAST 2294
#define IDC_REP_CHART_TRANSPARENT 2301
#define IDC_REP_CHART_BK_COLOUR 2302
#define IDC_REP_CHART_FRAME 2303
#define IDC_REP_CHART_FRAME_COLOUR 2304
#define IDC_REP_CHART_X_COLOUR 2305
#define IDC_REP_CHART_X_FONT 2306
#define IDC_REP_CHART_X_THREE_STEP 2307
#define IDC_REP_CHART_Y_COLOUR 2308
#define IDC_REP_CHART_Y_FONT 2309
#define IDC_REP_CHART_Y_THREE_STEP 2310
#define IDC_REP_CHART_Y_ENGINEERING 2311
#define IDC_REP_CHART_Y_HIGH 2312
#define IDC_REP_CHART_Y_LOW 2313
#define IDC_REP_CHART_GIVEN_TOGGLE 245
