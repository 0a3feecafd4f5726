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

// ---- texts

// Follows an item's type name in the caption of its property dialog.
#define IDS_REP_PROPERTIES_SUFFIX 1999

// ---- kinds of the minimum/maximum field's rows
#define IDS_REP_ROW_START 10141
#define IDS_REP_ROW_END 10142
#define IDS_REP_ROW_SAMPLE 10143
#define IDS_REP_ROW_AFTER_SAMPLE 10146
