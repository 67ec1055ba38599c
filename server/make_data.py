#!/usr/bin/env python3
# Writes the stand-in quote server's reference files into server/data.
# The files are committed; run this again after changing it.
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'data')


def w(name, text, enc='ascii'):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(text.encode(enc))


# Broker names: Chinese (Big5) "num name", "num num name", runs "1234/6".
w('Broker_C.Txt', """1001 港灣證券
1002 1003 明珠證券
2040/3 飛龍證券
3011 南方證券
4321 4322 環球證券
5050/9 維港證券
6660 富達證券
7000 海通證券
""", 'big5')

# English: columns 0-5, 9-14, the name from 18; blank columns; a short line.
w('Broker_E.Txt', """1001              Harbour Securities
1002     1003     Pearl Securities
2040/3            Dragon Securities
         3011     South Securities
4321     4322     Global Brokers Limited Partnership
5050/9            Victoria Harbour Securities
6660              Fidelis Brokers
7000
""")

w('TimeTable.conf', """# Trading sessions by market number (hhmm-hhmm [name]) and holidays (mmdd).
[Session Time]
1=0930-1200,1300-1600
2=0915-1200,1300-1630,1715-0300 HSI
3=0930-1200,1300-1555
4=0000-2359
5=0600-0500
[Holidays]
1=0101,0129,0130,0131,0404,0501,0701,1001,1225,1226
2=0101,0129,0130,0131,0404,0501,0701,1001,1225,1226
3=0101,0129,0130,0131,0404,0501,0701,1001,1225,1226
""")

w('newsgroupname.txt', """[English]
1=Market News,
2=Company News,
3=Economy,
4=Forex and Metals,
[Chinese]
1=市場消息,
2=公司消息,
3=經濟,
4=外匯及金屬,
""", 'big5')

# Monitor item names: number, Chinese name, Chinese label, English name, English label.
items = [
    (48, '收市', '前收市價', 'P.Close', 'Previous Close'),
    (49, '買入', '買入價', 'Bid', 'Bid Price'),
    (50, '賣出', '賣出價', 'Ask', 'Ask Price'),
    (51, '現價', '最後成交價', 'Last', 'Last Price'),
    (52, '最高', '最高價', 'High', 'High Price'),
    (53, '最低', '最低價', 'Low', 'Low Price'),
    (54, '成交量', '總成交量', 'Volume', 'Total Volume'),
    (55, '成交', '成交股數', 'Trd Vol', 'Traded Volume'),
    (57, '買賣', '買入／賣出', 'Bid Ask', 'Bid and Ask'),
    (69, '成交額', '總成交額', 'Turnover', 'Total Turnover'),
    (73, '未平倉', '未平倉合約', 'O.I.', 'Open Interest'),
    (77, '中間價', '中間價', 'Mid', 'Mid Price'),
    (79, '開市', '開市價', 'Open', 'Opening Price'),
    (118, '高低水', '期貨高低水', 'Premium', 'Futures Premium'),
    (256, '英文名', '英文名稱', 'E.Name', 'English Name'),
    (257, '每手', '每手數量', 'Lot', 'Board Lot'),
    (258, '10天平均', '10天移動平均', 'SMA10', 'SMA(10)'),
    (259, '50天平均', '50天移動平均', 'SMA50', 'SMA(50)'),
    (260, 'RSI9', '相對強弱指數(9)', 'RSI9', 'RSI(9)'),
    (261, 'RSI18', '相對強弱指數(18)', 'RSI18', 'RSI(18)'),
    (262, 'KD', '隨機指數 9,5,5', 'KD', 'KD 9,5,5'),
    (263, 'SAR', '拋物線轉向(14)', 'SAR', 'SAR(14)'),
    (264, '正股', '相關資產', 'Underlying', 'Underlying Asset'),
    (265, '行使價', '行使價', 'Strike', 'Strike Price'),
]
w('MonitorDBItem.cfg', ''.join('%d\t%s\t%s\t%s\t%s\n' % i for i in items), 'big5')

w('LME.conf', """[PRODUCT]
Product0=CA, Copper, LME Copper Grade A
Product1=AH, Aluminium, LME Primary Aluminium
Product2=ZS, Zinc, LME Special High Grade Zinc
Product3=PB, Lead, LME Standard Lead
Product4=NI, Nickel, LME Primary Nickel
Product5=SN, Tin, LME Tin
""")

w('kvsymbols.menu', """# Markets, then the sectors of each market (English, Chinese, page).
[main]
HKSE=HK Stocks,港股
HKFE=HK Futures,港期
FOREX=Forex,外匯
METAL=Metals,金屬
[HKSE]
STOCK=Stocks,股票,HKEXS.FPG
WARRANT=Warrants,認股證,QUOTE.FPG
INDEX=Indices,指數,QUOTE.FPG
[HKFE]
FUTURE=Futures,期貨,FUTURE
MONTHS=Futures Contracts,期貨合約,QUOTE.FPG
OPTION=Options,期權,QUOTE.FPG
[FOREX]
MAJOR=Major Pairs,主要貨幣,QUOTE.FPG
[METAL]
PRECIOUS=Precious Metals,貴金屬,QUOTE.FPG
""", 'big5')

w('kvsymbols.hkse', """[STOCK]
00001=HARBOUR HOLDINGS,港灣控股
00005=PEARL BANK,明珠銀行
00700=DRAGON NET,飛龍網絡
00941=SOUTH MOBILE,南方流動
02800=TRACKER UNITS,盈富單位,QUOTE.FPG
[WARRANT]
13456=DRAGON NET CALL W,飛龍認購證
14567=PEARL BANK PUT W,明珠認沽證
[INDEX]
HSI=HANG SENG INDEX,恆生指數
""", 'big5')

# The futures sector lists the roots (a double-tap opens the futures page
# of the root); {FUTn}, {OPT0}, {OPTC0} and {OPTP0} are the contract codes
# of the current months, filled in by the server when it sends the file.
w('kvsymbols.hkfe', """[FUTURE]
HSI=HSI FUTURES,恆指期貨
HHI=CEI FUTURES,國企期指
[MONTHS]
HSINF1=HSI FUTURES SPOT MONTH,恆指期貨現月
{FUT0}=HSI FUTURES {FUT0},恆指期貨 {FUT0}
{FUT1}=HSI FUTURES {FUT1},恆指期貨 {FUT1}
{FUT2}=HSI FUTURES {FUT2},恆指期貨 {FUT2}
{FUT3}=HSI FUTURES {FUT3},恆指期貨 {FUT3}
[OPTION]
{OPT0}=HSI OPTIONS {OPT0},恆指期權 {OPT0}
{OPTC0}=HSI 22000 CALL,恆指認購期權 22000
{OPTP0}=HSI 22000 PUT,恆指認沽期權 22000
""", 'big5')

w('kvsymbols.forex', """[MAJOR]
EURUSD=EURO/US DOLLAR,歐元/美元
USDJPY=US DOLLAR/YEN,美元/日圓
GBPUSD=STERLING/US DOLLAR,英鎊/美元
USDHKD=US DOLLAR/HK DOLLAR,美元/港元
""", 'big5')

w('kvsymbols.metal', """[PRECIOUS]
XAUUSD=GOLD,黃金
XAGUSD=SILVER,白銀
""", 'big5')

# Rank menu and sheets: each row is a record item of a rank symbol whose
# text is code|English name|Chinese name|last|change %|volume.
def rank_menu(name, *entries):
    """A rank menu: one [RANK%d] section per (file, English name, Chinese name, mask)."""
    out = ['[GENERAL]', 'NUMRANK=%d' % len(entries)]
    for i, (file, ename, cname, mask) in enumerate(entries):
        out += ['[RANK%d]' % i, 'FILE=' + file, 'ENAME=' + ename, 'CNAME=' + cname, 'MASK=' + mask, 'SYMCOL=1',
                'PAGE=QUOTE.FPG']
    w('kvppc/' + name, '\n'.join(out) + '\n', 'big5')


# "Main.rk" lists every sheet of the four menus: only the sheets it names
# are fetched at logon, so each rank page of the demo fills.
rank_menu('Main.rk', ('TopGain.rk', 'Top Gainers', '升幅榜', '*'), ('TopVol.rk', 'Top Volume', '成交量榜', '@'),
          ('TopWt.rk', 'Warrant Volume', '認股證成交量榜', '@'))


def sheet(title_e, title_c, sym, last_field, rows=8):
    out = []
    for lang, title, name_field in (('E', title_e, 2), ('C', title_c, 3)):
        out += ['[GENERAL_%s]' % lang, 'TITLE=%s' % title, 'NUMCOL=4', 'NUMROW=%d' % rows, 'NUMSYM=1',
                '[SYMBOL_%s]' % lang, 'SYM0=R,%s' % sym, '[ITEM_%s]' % lang]
        n = 0
        for r in range(rows):
            # column 0 cuts the code by bytes 0..4; the others take a '|' field
            # (2 English name, 3 Chinese name, 4 last, 5 change %, 6 volume)
            for col, spec in ((0, '0,4,NULL,0'), (1, '0,0,|,%d' % name_field), (2, '0,0,|,4'), (3, '0,0,|,%d' % last_field)):
                out.append('ITEM%d=%d,%d,R,Relative,%d,%s' % (n, r, col, r, spec))
                n += 1
    return '\n'.join(out) + '\n'


w('kvppc/TopGain.rk', sheet('Code,Name,Last,Chg%', '代號,名稱,現價,升跌%', 'RKGAIN', 5), 'big5')
w('kvppc/TopVol.rk', sheet('Code,Name,Last,Volume', '代號,名稱,現價,成交量', 'RKVOL', 6), 'big5')

# The rank menus of the pages "Rank2", "Rank3" and "Rank4": nothing asks for
# them, the server offers them with "Main.rk". They list sheets of "Main.rk".
rank_menu('MainSGX.rk', ('TopVol.rk', 'SGX Volume', '新交所成交量榜', '@'))
rank_menu('MainMy.rk', ('TopGain.rk', 'My Gainers', '自選升幅榜', '*'))
# The warrant rank menu and its sheet.
rank_menu('MainWt.rk', ('TopWt.rk', 'Warrant Volume', '認股證成交量榜', '@'))
w('kvppc/TopWt.rk', sheet('Code,Name,Last,Volume', '代號,名稱,現價,成交量', 'RKWT', 6, rows=2), 'big5')
