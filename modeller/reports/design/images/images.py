#!/usr/bin/env python3
# Writes the section tree's pictures (bitmaps 9100 to 9104): the minus and plus
# expanders (11 by 11), the alternative empty box, and the include check box empty
# and ticked (13 by 13).  Run from this folder.
import struct
def bmp(path, w, h, px):
    row = (w*3+3)//4*4
    data=b""
    for y in range(h-1,-1,-1):
        r=b""
        for x in range(w):
            c = px(x,y); r += bytes((c,c,c))
        data += r + b"\0"*(row-w*3)
    hdr = b"BM"+struct.pack("<IHHI",54+len(data),0,0,54)+struct.pack("<IiiHHIIiiII",40,w,h,1,24,0,len(data),2835,2835,0,0)
    open(path,"wb").write(hdr+data)
d=""
def boite(n): return lambda x,y: 0x80 if x in (0,n-1) or y in (0,n-1) else 0xff
def moins(x,y): return 0 if (y==5 and 2<=x<=8) else boite(11)(x,y)
def plus(x,y): return 0 if ((y==5 and 2<=x<=8) or (x==5 and 2<=y<=8)) else boite(11)(x,y)
tick=set([(3,6),(4,7),(5,8),(6,7),(7,6),(8,5),(9,4),(3,7),(4,8),(5,9),(6,8),(7,7),(8,6),(9,5)])
def coche(x,y): return 0 if (x,y) in tick else (0 if x in (0,12) or y in (0,12) else 0xff)
def vide(x,y): return 0 if x in (0,12) or y in (0,12) else 0xff
bmp(d+"moins.bmp",11,11,moins); bmp(d+"plus.bmp",11,11,plus); bmp(d+"case.bmp",13,13,boite(13))
bmp(d+"case_vide.bmp",13,13,vide); bmp(d+"case_cochee.bmp",13,13,coche)
