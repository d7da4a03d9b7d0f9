lm = 3
1 2
3.5 4
5 -6
curves=1
points=2
0 0
1 1
image=a.jpg
id=fish01
scale=0.0125
comment=left
variables=sex

LM=3
NA NA
2 2
3 1
ID = two words
